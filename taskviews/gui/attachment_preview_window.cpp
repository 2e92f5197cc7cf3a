/*
 * Builds the preview window's content for each kind of attachment preview and swaps it into a
 * stacked layout. showPreview stores the preview and the Open callback, resets the page count,
 * picks a builder by kind, then sizes, shows and raises the window. The builders read m_preview
 * and m_open, so these must be set before the builder runs. The image and PDF builders fall back
 * to the summary view when the file can't be read. One QPdfDocument is reused across previews.
 */
#include "taskviews/gui/attachment_preview_window.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// A preview fits the screen's middle; a long document scrolls.
QSize largestContentSize(const QWidget* window) {
    // Uses the window's own screen, or else the primary screen. If there is no screen at all, a
    // fixed 1280×800 is assumed.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableSize() : QSize(1280, 800);
    // For example, 1920×1080 available gives min(900, 1280) by min(700, 810), which is 900×700. On
    // 1280×800 it gives 853×600.
    return {std::min(900, available.width() * 2 / 3), std::min(700, available.height() * 3 / 4)};
}

// PDF pages beyond these are left to the program that opens the file.
constexpr int kMostPdfPagesShown = 20;

QString dateText(const QDateTime& date) {
    // A valid date shows in local time in the locale's long format. An invalid one shows
    // "Unknown".
    return date.isValid() ? QLocale().toString(date.toLocalTime(), QLocale::LongFormat)
                          : QApplication::translate("TDAttachmentPreviewWindow", "Unknown");
}

}  // namespace

TDAttachmentPreviewWindow* TDAttachmentPreviewWindow::over(QWidget* over) {
    // Only direct children of the top-level window are searched, so every widget of one window
    // shares the same preview.
    QWidget* owner = over ? over->window() : nullptr;
    TDAttachmentPreviewWindow* window =
        owner ? owner->findChild<TDAttachmentPreviewWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!window) {
        window = new TDAttachmentPreviewWindow(owner);
        // Because it is deleted on close, the next call over the same window makes a fresh one.
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    return window;
}

TDAttachmentPreviewWindow::TDAttachmentPreviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), m_layout(new QStackedLayout(this)), m_pdf(new QPdfDocument(this)) {
    setObjectName(QStringLiteral("attachmentPreview"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Also while the text shown has the keyboard.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Space)}) {
        auto* shortcut = new QShortcut(key, this);
        // As a window shortcut it fires even while the text view has focus.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

TDAttachmentPreviewWindow::~TDAttachmentPreviewWindow() = default;

void TDAttachmentPreviewWindow::showPreview(const TDAttachmentPreview& preview, std::function<void()> open) {
    m_preview = preview;
    m_open = std::move(open);
    // Reset before the builder runs, because p_pdfView counts up from it.
    m_shownPages = 0;
    setWindowTitle(preview.name);
    switch (preview.kind) {
        case TDAttachmentPreviewKind::Image:
            p_replaceContent(p_imageView());
            break;
        case TDAttachmentPreviewKind::Pdf:
            p_replaceContent(p_pdfView());
            break;
        case TDAttachmentPreviewKind::Text:
            p_replaceContent(p_textView());
            break;
        case TDAttachmentPreviewKind::Summary:
            p_replaceContent(p_summaryView());
            break;
        case TDAttachmentPreviewKind::Missing:
            p_replaceContent(p_missingView());
            break;
    }
    // Fits the window to the new content's minimum and hinted sizes.
    adjustSize();
    show();
    raise();
    activateWindow();
}

void TDAttachmentPreviewWindow::p_replaceContent(QWidget* content) {
    if (m_content) {
        m_layout->removeWidget(m_content);
        // The old content is taken out of the stack first, so the layout holds only the content
        // being shown.
        m_content->deleteLater();
    }
    m_content = content;
    m_layout->addWidget(content);
    m_layout->setCurrentWidget(content);
}

QWidget* TDAttachmentPreviewWindow::p_imageView() {
    QImageReader reader(m_preview.path);
    // Applies the orientation stored in the image file before the size is read.
    reader.setAutoTransform(true);
    const QSize largest = largestContentSize(this);
    const QSize size = reader.size();
    // Only an image larger than the limit is scaled down, keeping its aspect ratio, while it is
    // decoded. For example, 3000×2000 into 900×700 gives 900×600. Smaller images show at their own
    // size.
    if (size.isValid() && (size.width() > largest.width() || size.height() > largest.height()))
        reader.setScaledSize(size.scaled(largest, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) return p_summaryView();
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(QPixmap::fromImage(image));
    label->setObjectName(QStringLiteral("previewImage"));
    return label;
}

QWidget* TDAttachmentPreviewWindow::p_pdfView() {
    m_pdf->close();
    // A file that fails to load, or has no pages, is shown as the summary instead.
    if (m_pdf->load(m_preview.path) != QPdfDocument::Error::None || m_pdf->pageCount() == 0)
        return p_summaryView();
    auto* pages = new QWidget;
    auto* column = new QVBoxLayout(pages);
    column->setSpacing(12);
    const QSize largest = largestContentSize(this);
    const int width = largest.width() - 40;
    for (int page = 0; page < std::min(m_pdf->pageCount(), kMostPdfPagesShown); ++page) {
        const QSizeF points = m_pdf->pagePointSize(page);
        // A page without a size is skipped and not counted.
        if (points.isEmpty()) continue;
        // The height follows the page's aspect ratio. For example, at a width of 860 a
        // 595×842-point page is 1216 pixels tall.
        const QSize pixels(width, int(width * points.height() / points.width()));
        // Pages are drawn without paper: white under them, a thin edge around them.
        QImage sheet(pixels, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        painter.drawImage(0, 0, m_pdf->render(page, pixels));
        painter.setPen(QColor(0, 0, 0, 60));
        // Shrinking the rectangle by one keeps the 1-pixel edge inside the image.
        painter.drawRect(sheet.rect().adjusted(0, 0, -1, -1));
        painter.end();
        auto* label = new QLabel;
        label->setPixmap(QPixmap::fromImage(sheet));
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label);
        // Counts only pages actually drawn, never more than kMostPdfPagesShown.
        ++m_shownPages;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("previewPdf"));
    scroll->setBackgroundRole(QPalette::Dark);
    scroll->setWidget(pages);
    scroll->setAlignment(Qt::AlignHCenter);
    // The scroll area keeps the full largest size even for a one-page document.
    scroll->setMinimumSize(largest);
    return scroll;
}

QWidget* TDAttachmentPreviewWindow::p_textView() {
    auto* text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("previewText"));
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Text that was cut short ends with an extra line holding an ellipsis.
    text->setPlainText(m_preview.textIsCut ? m_preview.text + QStringLiteral("\n…") : m_preview.text);
    text->setMinimumSize(largestContentSize(this) * 0.8);
    return text;
}

QWidget* TDAttachmentPreviewWindow::p_summaryView() {
    auto* summary = new QWidget;
    summary->setObjectName(QStringLiteral("previewSummary"));
    auto* row = new QHBoxLayout(summary);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(20);
    auto* icon = new QLabel;
    const QIcon themed = QIcon::fromTheme(m_preview.iconName);
    // Uses the themed icon by name if one exists. Otherwise it uses the file system's icon for the
    // path.
    const QIcon fileIcon = themed.isNull() ? QFileIconProvider().icon(QFileInfo(m_preview.path)) : themed;
    icon->setPixmap(fileIcon.pixmap(96, 96));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    auto* facts = new QVBoxLayout;
    auto* name = new QLabel(m_preview.name);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    name->setFont(bold);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    facts->addWidget(name);
    auto* form = new QFormLayout;
    QString kind = m_preview.typeName;
    // Capitalises the first letter of the kind. An empty kind stays empty.
    if (!kind.isEmpty()) kind[0] = kind[0].toUpper();
    form->addRow(tr("Kind:"), new QLabel(kind));
    form->addRow(tr("Size:"), new QLabel(QLocale().formattedDataSize(m_preview.size)));
    form->addRow(tr("Created:"), new QLabel(dateText(m_preview.created)));
    form->addRow(tr("Modified:"), new QLabel(dateText(m_preview.modified)));
    facts->addLayout(form);
    facts->addStretch();
    if (m_open) {
        auto* open = new QPushButton(tr("Open"));
        open->setObjectName(QStringLiteral("previewOpen"));
        // m_open is read when the button is clicked, not when the view is built.
        connect(open, &QPushButton::clicked, this, [this] {
            if (m_open) m_open();
        });
        facts->addWidget(open, 0, Qt::AlignRight);
    }
    row->addLayout(facts, 1);
    summary->setMinimumWidth(440);
    return summary;
}

QWidget* TDAttachmentPreviewWindow::p_missingView() {
    auto* label = new QLabel(tr("The file “%1” cannot be found. It may have been moved to another disk "
                                "or deleted.")
                                 .arg(m_preview.name));
    label->setObjectName(QStringLiteral("previewMissing"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(24);
    label->setMinimumWidth(400);
    return label;
}
