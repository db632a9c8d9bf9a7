#pragma once

#include "image/PreviewOwner.h"

#include <QFrame>
#include <QString>

// The preview control: shows the picture taken from the clipboard or a dropped file.
class CStaticBitmap : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit CStaticBitmap(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }

    PreviewOwner* m_owner = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
