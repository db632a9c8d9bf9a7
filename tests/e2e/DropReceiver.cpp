// A stand-in for a program that receives a drag: a window that accepts any drop and writes what
// arrived into a folder, one file per format in the order offered, plus formats.txt listing them.
// Usage: drop_receiver OUTPUT_DIR X Y   (the window's position; it prints "ready" once it is painted)
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class Receiver : public QWidget {
public:
    explicit Receiver(QString folder) : m_folder(std::move(folder)) {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("drop receiver"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Painted means mapped and exposed: from now on a drop over the window reaches it.
        if (m_ready)
            return;
        m_ready = true;
        std::puts("ready");
        std::fflush(stdout);
    }
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
        const QMimeData* data = event->mimeData();
        QFile list(m_folder + QStringLiteral("/formats.txt"));
        if (!list.open(QIODevice::WriteOnly))
            return;
        QTextStream formats(&list);
        int index = 0;
        for (const QString& format : data->formats()) {
            formats << format << '\n';
            QFile file(m_folder + QStringLiteral("/%1.bin").arg(index++, 2, 10, QChar(u'0')));
            if (file.open(QIODevice::WriteOnly))
                file.write(data->data(format));
        }
        formats << "actions " << static_cast<int>(event->possibleActions()) << '\n';
        formats << "proposed " << static_cast<int>(event->proposedAction()) << '\n';
        formats.flush();
        event->acceptProposedAction();
        QTimer::singleShot(100, qApp, &QApplication::quit);
    }

private:
    QString m_folder;
    bool m_ready = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    QDir().mkpath(QString::fromLocal8Bit(argv[1]));
    Receiver receiver(QString::fromLocal8Bit(argv[1]));
    receiver.setGeometry(atoi(argv[2]), atoi(argv[3]), 300, 200);
    receiver.show();
    return app.exec();
}
