#include "platform/MessageBoxes.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

#include <utility>

namespace {

AlarmBoxFunction &alarmBoxHook()
{
    static AlarmBoxFunction hook;
    return hook;
}

// QMessageBox wraps a long text but never scrolls it, so a message of thousands of
// characters would make a box taller than the screen. Such a text is shown in a
// scrolling read-only field of bounded size in the label's place instead.
void boundTextSize(QMessageBox &Box, const QString &Text)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int width = qBound(300, available.width() / 2, 800);
    const int height = qMax(120, available.height() / 2);
    const QRect needed =
        QFontMetrics(Box.font())
            .boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap | Qt::TextWrapAnywhere, Text);
    if (needed.height() <= height)
        return;

    auto *label = Box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = qobject_cast<QGridLayout *>(Box.layout());
    const int index = grid && label ? grid->indexOf(label) : -1;
    if (index < 0)
        return;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);

    auto *field = new QPlainTextEdit(&Box);
    field->setObjectName(QStringLiteral("kestrun_long_message"));
    field->setPlainText(Text);
    field->setReadOnly(true);
    field->setFrameShape(QFrame::NoFrame);
    field->setFocusPolicy(Qt::NoFocus);
    field->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    field->setBackgroundVisible(false);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    field->setPalette(palette);
    field->setFixedSize(width, height);
    // The box's own label keeps the text (text() still answers it) but is not shown.
    label->hide();
    grid->addWidget(field, row, column, rowSpan, columnSpan);
}

} // namespace

std::unique_ptr<QMessageBox> MakeAlarmMessageBox(const QString &Text)
{
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Timer message!"));
    box->setTextFormat(Qt::PlainText);
    box->setText(Text);
    // A short message would make a box too narrow for its own caption.
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        label->setMinimumWidth(QFontMetrics(box->font()).horizontalAdvance(box->windowTitle()) * 2);
    boundTextSize(*box, Text);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    // Setting the modality resets the window flags, so the stay-on-top hint comes after it.
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return box;
}

void ShowAlarmMessageBox(const QString &Text)
{
    std::unique_ptr<QMessageBox> box = MakeAlarmMessageBox(Text);
    if (alarmBoxHook()) {
        alarmBoxHook()(*box);
        return;
    }
    // The stay-on-top hint keeps the box in the window manager's upper layer; once
    // it is mapped, raise it over earlier boxes and ask for the focus as well.
    QMessageBox *shown = box.get();
    QTimer::singleShot(0, shown, [shown] {
        shown->raise();
        shown->activateWindow();
    });
    box->exec();
}

void SetAlarmMessageBoxHook(AlarmBoxFunction Hook)
{
    alarmBoxHook() = std::move(Hook);
}
