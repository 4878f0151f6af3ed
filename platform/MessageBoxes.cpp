#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

#include <set>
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

int64_t systemMonotonicMs()
{
    static QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

// Drops the keyboard's presses, releases and shortcuts bound for the box during its first
// AlarmBoxKeyDelayMs after it is shown. A key pressed then stays dropped, its repeats and
// its release too, so holding Space through the delay does not answer the box either.
class KeyDelay : public QObject
{
public:
    KeyDelay(QMessageBox *Box, MonotonicClock Clock) : QObject(Box), m_box(Box), m_clock(std::move(Clock))
    {
        // Keys go to the focused button first: watching the application sees them all.
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        switch (Event->type()) {
        case QEvent::Show:
            if (Watched == m_box)
                m_shownAt = m_clock();
            return false;
        case QEvent::Hide:
            if (Watched == m_box) {
                m_shownAt = -1;
                m_held.clear();
            }
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
            return ForTheBox(Watched) && Drop(Event);
        default:
            return false;
        }
    }

private:
    bool ForTheBox(QObject *Watched) const
    {
        auto *widget = qobject_cast<QWidget *>(Watched);
        return widget && (widget == m_box || m_box->isAncestorOf(widget));
    }

    bool Early() const
    {
        return m_shownAt < 0 || m_clock() - m_shownAt < AlarmBoxKeyDelayMs;
    }

    bool Drop(QEvent *Event)
    {
        if (Event->type() == QEvent::Shortcut)
            return Early();
        const auto *key = static_cast<QKeyEvent *>(Event);
        const bool held = m_held.count(key->key()) > 0;
        if (Event->type() == QEvent::KeyRelease) {
            if (held && !key->isAutoRepeat())
                m_held.erase(key->key());
            return held;
        }
        if (held)
            return true;
        if (!Early())
            return false;
        if (Event->type() == QEvent::KeyPress)
            m_held.insert(key->key());
        return true;
    }

    QMessageBox *m_box;
    MonotonicClock m_clock;
    int64_t m_shownAt = -1;
    std::set<int> m_held;
};

} // namespace

std::unique_ptr<QMessageBox> MakeAlarmMessageBox(const QString &Text, MonotonicClock Clock)
{
    auto box = std::make_unique<QMessageBox>();
    new KeyDelay(box.get(), Clock ? std::move(Clock) : MonotonicClock(systemMonotonicMs));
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
