/*
 * Stores the print options in user defaults and applies the two expansion options to a task
 * presentation. Turning on Expand all tasks expands the presentation; turning it off restores the
 * expanded state recorded when the presentation was attached. The file also archives TDPrintInfo
 * (printer name, paper size, orientation) through the keyed archive, registering the class before
 * every archive or unarchive call, with only the first call doing the work. savedPrintInfo reads a
 * stored archive back from defaults, logs a warning when it cannot be read, and rejects paper
 * sides outside 1 to 14400 points.
 */
#include "taskviews/print_options.h"

#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "platform/plist/keyed_archive.h"
#include "taskviews/task_presentation.h"

#include <QCoreApplication>

#include <cmath>

// m_presentation starts out null so that the equality check in setPresentation cannot skip the
// first non-null presentation.
TDPrintOptions::TDPrintOptions(platform::UserDefaults& defaults, TDTaskPresentation* presentation)
    : m_defaults(defaults), m_presentation(nullptr) {
    setPresentation(presentation);
}

void TDPrintOptions::setPresentation(TDTaskPresentation* presentation) {
    if (presentation == m_presentation) return;
    m_presentation = presentation;
    if (!m_presentation) return;
    // The state is recorded before p_applyExpansion can expand everything, so that turning Expand
    // all tasks off later restores what the presentation showed when it was attached.
    m_initialExpandedState = m_presentation->expandedState();
    p_applyExpansion();
    m_presentation->setExpandAllNotes(expandAllNotes());
}

bool TDPrintOptions::expandAllTasks() const {
    return m_defaults.boolean(ExpandAllTasksKey);
}

void TDPrintOptions::setExpandAllTasks(bool expand) {
    m_defaults.setValue(ExpandAllTasksKey, expand);
    // The value is written first because p_applyExpansion reads it back from defaults.
    p_applyExpansion();
}

bool TDPrintOptions::expandAllNotes() const {
    return m_defaults.boolean(ExpandAllNotesKey);
}

void TDPrintOptions::setExpandAllNotes(bool expand) {
    m_defaults.setValue(ExpandAllNotesKey, expand);
    if (m_presentation) m_presentation->setExpandAllNotes(expand);
}

bool TDPrintOptions::printHeaderAndFooter() const {
    return m_defaults.boolean(PrintHeaderAndFooterKey);
}

void TDPrintOptions::setPrintHeaderAndFooter(bool print) {
    m_defaults.setValue(PrintHeaderAndFooterKey, print);
}

bool TDPrintOptions::printLines() const {
    return m_defaults.boolean(PrintLinesKey);
}

void TDPrintOptions::setPrintLines(bool print) {
    m_defaults.setValue(PrintLinesKey, print);
}

QList<TDPrintOptions::SummaryItem> TDPrintOptions::summaryItems() const {
    const auto onOff = [](bool on) {
        return on ? QCoreApplication::translate("TDPrintOptions", "On")
                  : QCoreApplication::translate("TDPrintOptions", "Off");
    };
    // Each row pairs a translated label with a translated On or Off taken from the current
    // defaults.
    return {{QCoreApplication::translate("TDPrintOptions", "Expand all tasks"), onOff(expandAllTasks())},
            {QCoreApplication::translate("TDPrintOptions", "Expand notes"), onOff(expandAllNotes())},
            {QCoreApplication::translate("TDPrintOptions", "Print headers and footers"),
             onOff(printHeaderAndFooter())},
            {QCoreApplication::translate("TDPrintOptions", "Print lines"), onOff(printLines())}};
}

void TDPrintOptions::p_applyExpansion() {
    if (!m_presentation) return;
    // Switched off, the presentation returns to the state recorded in setPresentation, not to
    // whatever it showed just before.
    if (expandAllTasks())
        m_presentation->expandAll();
    else
        m_presentation->setExpandedState(m_initialExpandedState);
}

namespace {

const QString kPrintInfoKey = QStringLiteral("printInfo");
const QString kPrinterName = QStringLiteral("printerName");
const QString kPaperWidth = QStringLiteral("paperWidth");
const QString kPaperHeight = QStringLiteral("paperHeight");
const QString kLandscape = QStringLiteral("landscape");
// A side of 200 inches: larger than any paper a printer takes.
constexpr double kLargestPaperSide = 14400;

TDError printInfoError(int code, const QString& description) {
    TDError error = TDError::make(code, description);
    error.domain = platform::TDKeyedArchiveErrorDomain;
    return error;
}

bool isPaperSide(double points) {
    return std::isfinite(points) && points >= 1 && points <= kLargestPaperSide;
}

void registerPrintInfoClass() {
    // The static lambda runs once, on the first call; C++ makes the initialisation of a
    // function-local static thread-safe.
    static const bool registered = [] {
        using Type = platform::ArchiveFieldType;
        platform::registerArchiveClass<TDPrintInfo>(
            QStringLiteral("TDPrintInfo"),
            {{kPrinterName, Type::String, true},
             {kPaperWidth, Type::Real},
             {kPaperHeight, Type::Real},
             {kLandscape, Type::Bool}},
            [](const TDPrintInfo& info) {
                platform::ArchiveObject object{{},
                                               {{kPaperWidth, info.paperSize.width()},
                                                {kPaperHeight, info.paperSize.height()},
                                                {kLandscape, info.landscape}}};
                // An empty printer name is left out of the archive, and decoding reads the absent
                // field back as an empty string.
                if (!info.printerName.isEmpty()) object.fields.insert(kPrinterName, info.printerName);
                return object;
            },
            [](const platform::ArchiveObject& object) -> Result<TDPrintInfo> {
                TDPrintInfo info;
                info.printerName = object.fields.value(kPrinterName).toString();
                info.paperSize = QSizeF(object.fields.value(kPaperWidth).toDouble(),
                                        object.fields.value(kPaperHeight).toDouble());
                info.landscape = object.fields.value(kLandscape).toBool();
                // Both sides are checked only after all fields are read; one bad side rejects the
                // whole record with a decoder error.
                if (!isPaperSide(info.paperSize.width()) || !isPaperSide(info.paperSize.height()))
                    return printInfoError(platform::TDKeyedArchiveErrorDecoderFailed,
                                          QStringLiteral("The paper size is not one a printer takes."));
                return info;
            });
        return true;
    }();
    Q_UNUSED(registered);
}

}  // namespace

Result<QByteArray> archivedPrintInfo(const TDPrintInfo& info) {
    registerPrintInfoClass();
    return platform::archivedDataWithRootObject(info);
}

Result<TDPrintInfo> printInfoWithData(const QByteArray& data) {
    registerPrintInfoClass();
    return platform::unarchivedObject<TDPrintInfo>(data);
}

std::optional<TDPrintInfo> savedPrintInfo(const platform::UserDefaults& defaults) {
    // An absent setting returns nullopt quietly. A present but unreadable one is logged below.
    if (!defaults.hasStoredValue(kPrintInfoKey)) return std::nullopt;
    const QVariant stored = defaults.value(kPrintInfoKey);
    // A stored value that is not a byte array becomes a not-an-archive error, so it takes the same
    // logging path as an archive that fails to decode.
    const Result<TDPrintInfo> info =
        stored.typeId() == QMetaType::QByteArray
            ? printInfoWithData(stored.toByteArray())
            : Result<TDPrintInfo>(printInfoError(platform::TDKeyedArchiveErrorNotAnArchive,
                                                 QStringLiteral("The setting holds no data.")));
    if (info) return *info;
    logWithLevel(TDLogWarning, "WARNING", "The saved print settings \"%@\" do not read and are not used: %@",
                 kPrintInfoKey, info.error().description);
    return std::nullopt;
}
