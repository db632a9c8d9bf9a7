#include "app/CommandLine.h"

#include "base/AppStrings.h"
#include "base/Error.h"
#include "base/Version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QUrl>

#include <algorithm>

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

// Options that Qt's application objects take out of the command line before the program sees it:
// those of the platform and the window system, with a value and without.
const char* const QtOptionsWithValue[] = {"platform",        "platformpluginpath", "platformtheme", "plugin",
                                          "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
                                          "display",         "geometry",           "name",          "title",
                                          "style",           "stylesheet",         "qmljsdebugger"};
const char* const QtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Lets the parser accept Qt's options as Qt does, one dash and a long name, without showing them.
void acceptQtOptions(QCommandLineParser& parser) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char* name : QtOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : QtFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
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

CommandLine parseWith(QCommandLineParser& parser, const QStringList& arguments,
                      const QString& workingDirectory) {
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

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments, const QString& workingDirectory) {
    QCommandLineParser parser;
    return parseWith(parser, arguments, workingDirectory);
}

CommandLine ParseBeforeWindowSystem(const QStringList& arguments, const QString& workingDirectory) {
    QCommandLineParser parser;
    acceptQtOptions(parser);
    return parseWith(parser, arguments, workingDirectory);
}

WindowSystem ChooseWindowSystem(const QStringList& arguments, const DisplayEnvironment& environment) {
    const bool platformArgument = std::any_of(arguments.begin() + std::min<qsizetype>(1, arguments.size()),
                                              arguments.end(), [](const QString& argument) {
                                                  return argument == QLatin1String("-platform") ||
                                                         argument == QLatin1String("--platform") ||
                                                         argument.startsWith(QLatin1String("-platform=")) ||
                                                         argument.startsWith(QLatin1String("--platform="));
                                              });
    if (!environment.qpaPlatform.isEmpty() || platformArgument)
        return WindowSystem::AsChosen;
    // Qt's own Wayland clipboard reports changes only to the window with the focus; XWayland's, with
    // the program's listener beside it, reports them all.
    if (!environment.display.isEmpty())
        return WindowSystem::X11;
    if (!environment.waylandDisplay.isEmpty())
        return WindowSystem::Wayland;
    return WindowSystem::None;
}

QByteArray QtPlatformName(WindowSystem system) {
    switch (system) {
    case WindowSystem::X11:
        return QByteArrayLiteral("xcb");
    case WindowSystem::Wayland:
        return QByteArrayLiteral("wayland");
    case WindowSystem::AsChosen:
    case WindowSystem::None:
        break;
    }
    return {};
}
