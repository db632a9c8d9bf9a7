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

// The absolute path a picture argument names; empty for a URL of anything but a local file.
QString picturePathOf(const QString& argument, const QString& workingDirectory) {
    const QString path = localPathOf(argument);
    return path.isEmpty() ? QString() : QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(path));
}

CommandLine notALocalFile(const QString& argument, const QString& program) {
    return refused(FormatText("'%s' is not a local file.", argument), program);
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

// The words joined as a sentence lists them: "a, b or c".
QString alternatives(const QStringList& words) {
    if (words.size() < 2)
        return words.join(QString());
    return words.first(words.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + words.last();
}

// The upload command's --format values, in the order of the copy texts; the first is the default.
QStringList outputNames() {
    QStringList names;
    for (const CopyEntry& entry : CopyEntries())
        names.append(QString::fromLatin1(entry.name));
    return names;
}

// The upload command's options that force a format, with their dashes.
QStringList formatOptions() {
    QStringList options;
    for (const OutputFormatRow& row : OutputFormats)
        options.append(QStringLiteral("--") + QLatin1String(row.option));
    return options;
}

// The program's options; help-all is the one Qt adds beside help.
struct Options {
    explicit Options(QCommandLineParser& parser)
        : help(parser.addHelpOption()), version(parser.addVersionOption()) {
        parser.setApplicationDescription(
            FormatText("%s shows the picture on the clipboard, converts it and uploads it.\n\n"
                       "%s upload [--format %s] [%s] FILE...\n"
                       "uploads picture files without a window and prints their addresses;\n"
                       "'%s upload --help' tells more.",
                       AppName, AppName.toLower(), outputNames().join(u'|'), formatOptions().join(u'|'),
                       AppName.toLower()));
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

QString programOf(const QStringList& arguments) {
    return arguments.isEmpty() ? AppName.toLower() : arguments.first().section(u'/', -1);
}

bool isUploadCommand(const QStringList& arguments) {
    return arguments.size() > 1 && arguments.at(1) == QLatin1String(UploadCommandName);
}

// The upload command's --format help: "url (the default), html or markdown".
QString outputHelp() {
    QStringList names = outputNames();
    names.first() += QStringLiteral(" (the default)");
    return FormatText("What to print for each picture: %s.", alternatives(names));
}

// The upload command's options.
struct UploadOptions {
    // Qt's help option would offer --help-all, and the toolkit's options mean nothing here.
    explicit UploadOptions(QCommandLineParser& parser)
        : help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Displays this help.")),
          output(QStringLiteral("format"), outputHelp(), QStringLiteral("format"),
                 QString::fromLatin1(LinkCopyEntry().name)) {
        parser.setApplicationDescription(
            QStringLiteral("Uploads each picture file as if it were dropped on the window and converted,\n"
                           "with the window's account and settings, and prints one line per file on\n"
                           "standard output, in the order given. A file that fails is reported on\n"
                           "standard error, and the exit status is then 1."));
        parser.addOptions({help, output});
        for (const OutputFormatRow& row : OutputFormats) {
            formats.emplace_back(QString::fromLatin1(row.option),
                                 FormatText("Convert every picture to %s.", row.name));
            parser.addOption(formats.back());
        }
        parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("The picture files to upload."),
                                     QStringLiteral("FILE..."));
    }

    // The formats whose options were given, in the order of the table.
    std::vector<const OutputFormatRow*> forcedFormats(const QCommandLineParser& parser) const {
        std::vector<const OutputFormatRow*> forced;
        for (size_t n = 0; n < formats.size(); ++n)
            if (parser.isSet(formats[n]))
                forced.push_back(&OutputFormats[n]);
        return forced;
    }

    QCommandLineOption help;
    QCommandLineOption output;
    std::vector<QCommandLineOption> formats; // one for each row of OutputFormats
};

// "upload" and what follows it; the first argument is the program.
CommandLine parseUpload(const QStringList& arguments, const QString& workingDirectory) {
    QCommandLineParser parser;
    const UploadOptions options(parser);
    const QString command = programOf(arguments) + u' ' + QLatin1String(UploadCommandName);
    if (!parser.parse(QStringList{arguments.first()} + arguments.mid(2)))
        return refused(parser.errorText(), command);

    CommandLine line;
    if (parser.isSet(options.help)) {
        line.action = CommandLine::Action::ShowHelp;
        // Qt's usage line names the program alone.
        line.text =
            FormatText("Usage: %s [options] FILE...\n", command) + parser.helpText().section(u'\n', 1);
        return line;
    }
    const CopyEntry* output = CopyEntryNamed(parser.value(options.output));
    if (!output)
        return refused(FormatText("'%s' is not an output format: give %s.", parser.value(options.output),
                                  alternatives(outputNames())),
                       command);
    const std::vector<const OutputFormatRow*> forced = options.forcedFormats(parser);
    if (forced.size() > 1)
        return refused(
            FormatText("--%s and --%s cannot be given together.", forced[0]->option, forced[1]->option),
            command);
    if (parser.positionalArguments().isEmpty())
        return refused(QStringLiteral("no picture file to upload."), command);

    line.action = CommandLine::Action::Upload;
    line.output = output;
    if (!forced.empty())
        line.format = forced.front()->format;
    for (const QString& argument : parser.positionalArguments()) {
        const QString path = picturePathOf(argument, workingDirectory);
        if (path.isEmpty())
            return notALocalFile(argument, command);
        line.uploads.push_back({argument, path});
    }
    return line;
}

CommandLine parseWith(QCommandLineParser& parser, const QStringList& arguments,
                      const QString& workingDirectory) {
    const Options options(parser);
    const QString program = programOf(arguments);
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
        line.path = picturePathOf(paths.first(), workingDirectory);
        if (line.path.isEmpty())
            return notALocalFile(paths.first(), program);
    }
    return line;
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments, const QString& workingDirectory) {
    if (isUploadCommand(arguments))
        return parseUpload(arguments, workingDirectory);
    QCommandLineParser parser;
    return parseWith(parser, arguments, workingDirectory);
}

CommandLine ParseBeforeWindowSystem(const QStringList& arguments, const QString& workingDirectory) {
    // The upload command opens no window, so the window system's options mean nothing to it.
    if (isUploadCommand(arguments))
        return parseUpload(arguments, workingDirectory);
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
