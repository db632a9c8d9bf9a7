#include "app/CommandLine.h"

#include "base/AppStrings.h"
#include "base/Error.h"
#include "base/Version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QUrl>

namespace {

CommandLine refused(const QString& message, const QString& program) {
    CommandLine line;
    line.action = CommandLine::Action::Refuse;
    line.exitStatus = UsageExitStatus;
    line.text = FormatText("%s: %s\nTry '%s --help' for more information.\n", program, message, program);
    return line;
}

// A file manager or a desktop entry may hand over the file as a URL rather than as a path; a URL
// of anything but a local file gives nothing.
QString localPathOf(const QString& argument) {
    if (argument.contains(QLatin1String("://")))
        return QUrl(argument).toLocalFile();
    return argument;
}

// The program's options; help-all is the one Qt adds beside help.
struct Options {
    explicit Options(QCommandLineParser& parser)
        : help(parser.addHelpOption()), version(parser.addVersionOption()) {
        parser.setApplicationDescription(
            FormatText("%s shows the picture on the clipboard, converts it and uploads it.", AppName));
        parser.addPositionalArgument(
            QStringLiteral("picture"),
            QStringLiteral("A picture file to open, as if it were dropped on the window."),
            QStringLiteral("[picture]"));
    }
    bool asksForHelp(const QCommandLineParser& parser) const {
        return parser.isSet(help) || parser.isSet(QStringLiteral("help-all"));
    }

    QCommandLineOption help;
    QCommandLineOption version;
};

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments, const QString& workingDirectory) {
    QCommandLineParser parser;
    const Options options(parser);
    const QString program = arguments.isEmpty() ? AppName.toLower() : arguments.first().section(u'/', -1);
    // parse() rather than process(): process() would end the program with status 1 on its own.
    if (!parser.parse(arguments))
        return refused(parser.errorText(), program);

    CommandLine line;
    if (parser.isSet(options.version)) {
        line.action = CommandLine::Action::ShowVersion;
        line.text = FormatText("%s Version %s\n", AppName, QString::fromUtf8(GlintpostVersion));
        return line;
    }
    if (options.asksForHelp(parser)) {
        line.action = CommandLine::Action::ShowHelp;
        line.text = parser.helpText();
        return line;
    }
    const QStringList paths = parser.positionalArguments();
    if (paths.size() > 1)
        return refused(QStringLiteral("only one picture can be opened at a time."), program);
    if (paths.size() == 1) {
        const QString path = localPathOf(paths.first());
        if (path.isEmpty())
            return refused(FormatText("'%s' is not a local file.", paths.first()), program);
        line.path = QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(path));
    }
    return line;
}

bool AsksForInformationOnly(const QStringList& arguments) {
    QCommandLineParser parser;
    const Options options(parser);
    return parser.parse(arguments) && (parser.isSet(options.version) || options.asksForHelp(parser));
}
