/*
 * Builds the print dialog's "Tasks" tab and runs the dialog for a TDPrintRenderer. Each of the
 * tab's four check boxes starts from TDPrintOptions and writes every toggle back through a
 * member-function pointer. TDRunPrintDialog prepares a printer from the saved print info, if
 * given, and from the renderer. It shows the dialog and prints only when the dialog is accepted.
 */
#include "taskviews/gui/tasks_print_dialog.h"

#include "taskviews/gui/print_renderer.h"
#include "taskviews/print_options.h"

#include <QCheckBox>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVBoxLayout>

TDPrintingAccessoryView::TDPrintingAccessoryView(TDPrintOptions& options, QWidget* parent)
    : QWidget(parent),
      m_expandAllTasks(new QCheckBox(tr("Expand all tasks"), this)),
      m_expandAllNotes(new QCheckBox(tr("Expand notes"), this)),
      m_headerAndFooter(new QCheckBox(tr("Print headers and footers"), this)),
      m_lines(new QCheckBox(tr("Print lines"), this)) {
    setWindowTitle(tr("Tasks"));
    auto* layout = new QVBoxLayout(this);
    // One row per choice: its box, its starting value and the setter that takes its changes, so
    // the loop below wires every box in the same way.
    const struct {
        QCheckBox* box;
        bool value;
        void (TDPrintOptions::*set)(bool);
    } choices[] = {
        {m_expandAllTasks, options.expandAllTasks(), &TDPrintOptions::setExpandAllTasks},
        {m_expandAllNotes, options.expandAllNotes(), &TDPrintOptions::setExpandAllNotes},
        {m_headerAndFooter, options.printHeaderAndFooter(), &TDPrintOptions::setPrintHeaderAndFooter},
        {m_lines, options.printLines(), &TDPrintOptions::setPrintLines}};
    for (const auto& choice : choices) {
        choice.box->setChecked(choice.value);
        const auto set = choice.set;
        // The setter is captured by value, because the table is gone once the constructor returns.
        // options is captured by reference, so it must outlive the tab. With this as the context,
        // the connection ends when the tab is destroyed.
        connect(choice.box, &QCheckBox::toggled, this, [&options, set](bool on) { (options.*set)(on); });
        layout->addWidget(choice.box);
    }
    layout->addStretch(1);
}

namespace {

void applyPrintInfo(QPrinter& printer, const TDPrintInfo& info) {
    // A printer that is gone keeps the default one rather than turning the output into a file.
    if (!info.printerName.isEmpty() && !QPrinterInfo::printerInfo(info.printerName).isNull())
        printer.setPrinterName(info.printerName);
    // The saved size is in points; FuzzyMatch lets a size close to a standard one take that size.
    printer.setPageSize(QPageSize(info.paperSize, QPageSize::Point, QString(), QPageSize::FuzzyMatch));
    printer.setPageOrientation(info.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

}  // namespace

bool TDRunPrintDialog(TDPrintRenderer& renderer, QWidget* parent, const TDPrintInfo* printInfo) {
    QPrinter printer(QPrinter::HighResolution);
    if (printInfo) applyPrintInfo(printer, *printInfo);
    // Called after the saved info, so the renderer's margins and resolution win, and before the
    // dialog, so the dialog shows them.
    renderer.preparePrinter(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QObject::tr("Print \"%1\"").arg(renderer.jobTitle()));
    // The dialog owns its tabs.
    if (renderer.hasOptions()) dialog.setOptionTabs({new TDPrintingAccessoryView(renderer.options())});
    if (dialog.exec() != QDialog::Accepted) return false;
    // A print that produced no pages counts as a failure.
    return renderer.print(printer) > 0;
}
