/*
 * Runs an import script for the window in front as a child process and hands its parsed JSON
 * output to the result block. start picks the script through scriptPath, connects the process's
 * output, finish and error signals, and arms a time limit. p_readOutput and p_processFinished
 * collect output into m_output. Every ending goes through p_finish: success, failure, time-out,
 * bad output or no script. m_done makes p_finish run once before the object deletes itself, and
 * p_fail disconnects and kills a running process.
 */
#include "auxiliary/get_foreground_application_context_operation.h"

#include "foundation/paths.h"
#include "platform/base/log.h"
#include "platform/sound/sound_sink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QProcess>
#include <QTimer>

namespace {
const QString kDefaultScript = QStringLiteral("Default");
const QString kFolderName = QStringLiteral("Import Scripts");
}  // namespace

TDGetForegroundApplicationContextOperation::TDGetForegroundApplicationContextOperation(
    TDForegroundWindow window, QStringList scriptFolders, QObject* parent)
    : QObject(parent), m_window(std::move(window)), m_folders(std::move(scriptFolders)) {
}

// A process still running when the operation is destroyed is killed and given up to a second to
// exit.
TDGetForegroundApplicationContextOperation::~TDGetForegroundApplicationContextOperation() {
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

QStringList TDGetForegroundApplicationContextOperation::defaultScriptFolders() {
    // Order is the search order: the user's folder comes before the installed one.
    return {QDir(applicationSupportPath()).filePath(kFolderName),
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/ordello/") +
                            kFolderName)};
}

QString TDGetForegroundApplicationContextOperation::scriptPath(const QStringList& folders,
                                                               const QString& windowClass) {
    // The folder loop is outer, so for folders A and B the order tried is A/class, A/Default,
    // B/class, B/Default.
    QStringList names;
    // A class that names a path is no script name.
    if (!windowClass.isEmpty() && !windowClass.contains(QLatin1Char('/')) &&
        windowClass != QLatin1String(".") && windowClass != QLatin1String(".."))
        names.append(windowClass);
    names.append(kDefaultScript);
    for (const QString& folder : folders)
        for (const QString& name : names) {
            const QFileInfo file(QDir(folder).filePath(name));
            // An entry that exists but is not an executable file is logged and skipped, and the
            // search goes on to the next name.
            if (!file.exists()) continue;
            if (file.isFile() && file.isExecutable()) return file.absoluteFilePath();
            logWithLevel(TDLogWarning, "WARNING", "Import script %@ is not an executable file",
                         file.filePath());
        }
    return {};
}

Result<QList<QVariantMap>> TDGetForegroundApplicationContextOperation::parseOutput(const QByteArray& output) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output, &error);
    // Any parse error rejects the whole output; the same code 0 is used for all three rejections
    // here.
    if (error.error != QJsonParseError::NoError)
        return TDError::make(0, QStringLiteral("not JSON: %1").arg(error.errorString()));
    if (!document.isArray()) return TDError::make(0, QStringLiteral("not a JSON array"));
    QList<QVariantMap> dictionaries;
    for (const QJsonValue& item : document.array()) {
        // One non-object item rejects the whole array, even when the items before it were fine.
        if (!item.isObject())
            return TDError::make(0, QStringLiteral("an item of the array is not an object"));
        // An empty object carries nothing to import; it would make an empty task beside the others.
        if (!item.toObject().isEmpty()) dictionaries.append(item.toObject().toVariantMap());
    }
    return dictionaries;
}

void TDGetForegroundApplicationContextOperation::start() {
    m_script = scriptPath(m_folders, m_window.windowClass);
    if (m_script.isEmpty()) {
        // Nothing to ask: quick entry does not open for this request.
        QTimer::singleShot(0, this, &TDGetForegroundApplicationContextOperation::p_finish);
        return;
    }
    // Recognised by file name, so a window whose class is literally "Default" also gets the
    // two-argument form.
    const bool isDefault = QFileInfo(m_script).fileName() == kDefaultScript;
    const QStringList arguments =
        isDefault ? QStringList{m_window.windowClass, m_window.name} : QStringList{m_window.name};
    m_process = new QProcess(this);
    m_process->setProgram(m_script);
    m_process->setArguments(arguments);
    // The script's standard error goes straight to this program's standard error and is never
    // mixed into the JSON read from standard output.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_process, &QProcess::readyReadStandardOutput, this,
            &TDGetForegroundApplicationContextOperation::p_readOutput);
    connect(m_process, &QProcess::finished, this,
            &TDGetForegroundApplicationContextOperation::p_processFinished);
    // Only a failure to start is handled here; a crash arrives through finished, as an abnormal
    // exit status.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) p_fail(m_process->errorString());
    });
    // Counts from start. With this as context the timer goes away with the object, and m_done
    // makes it do nothing once the operation has ended. At the default of 5000 ms the reason reads
    // "no answer within 5 seconds".
    QTimer::singleShot(m_timeLimit, this, [this] {
        if (!m_done) p_fail(QStringLiteral("no answer within %1 seconds").arg(double(m_timeLimit) / 1000.0));
    });
    // Read-only: nothing is ever written to the script's input.
    m_process->start(QIODevice::ReadOnly);
}

void TDGetForegroundApplicationContextOperation::p_readOutput() {
    // The limit is checked as output arrives, so a flooding script is stopped early instead of
    // being buffered until it exits.
    m_output += m_process->readAllStandardOutput();
    if (m_output.size() > m_outputLimit)
        p_fail(QStringLiteral("more than %1 bytes of output").arg(m_outputLimit));
}

void TDGetForegroundApplicationContextOperation::p_processFinished() {
    // After p_fail or the time-out, m_done is set and this exit is ignored.
    if (m_done) return;
    // The last chunk may still be unread when the process finishes, so it is read and checked
    // against the limit here too.
    m_output += m_process->readAllStandardOutput();
    if (m_output.size() > m_outputLimit) {
        p_fail(QStringLiteral("more than %1 bytes of output").arg(m_outputLimit));
        return;
    }
    if (m_process->exitStatus() != QProcess::NormalExit) {
        p_fail(QStringLiteral("it crashed"));
        return;
    }
    if (m_process->exitCode() != 0) {
        p_fail(QStringLiteral("it ended with status %1").arg(m_process->exitCode()));
        return;
    }
    const Result<QList<QVariantMap>> dictionaries = parseOutput(m_output);
    // Bad output is logged with a beep but needs no kill, as the process has already ended; the
    // block is not called.
    if (!dictionaries) {
        logWithLevel(TDLogError, "ERROR", "Result of import script %@ is incorrect: %@", m_script,
                     dictionaries.error().description);
        platform::SoundSink::shared().beep();
        p_finish();
        return;
    }
    logWithLevel(TDLogDebug, "DEBUG", "TDGetForegroundApplicationContextOperation result: %@",
                 QString::fromUtf8(m_output).trimmed());
    // An empty array still calls the block, with an empty list; an unset block is simply skipped.
    if (m_block) m_block(*dictionaries);
    p_finish();
}

void TDGetForegroundApplicationContextOperation::p_fail(const QString& reason) {
    if (m_done) return;
    logWithLevel(TDLogError, "ERROR", "Error running script %@: %@", m_script, reason);
    platform::SoundSink::shared().beep();
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // Its end is of no more interest.
        disconnect(m_process, nullptr, this, nullptr);
        m_process->kill();
    }
    p_finish();
}

void TDGetForegroundApplicationContextOperation::p_finish() {
    if (m_done) return;
    // Set before emitting, so a finished handler that reaches back into p_fail or p_finish does
    // nothing. deleteLater waits until control returns to the event loop.
    m_done = true;
    Q_EMIT finished();
    deleteLater();
}
