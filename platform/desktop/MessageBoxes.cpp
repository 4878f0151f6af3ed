// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/MessageBoxes.h"

#include "core/Log.h"
#include "core/Snooze.h"
#include "platform/desktop/ScreenMetrics.h"
#include "platform/desktop/x11/X11Desktop.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QRegularExpression>
#include <QTextLayout>
#include <QtMath>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace {

AlarmBoxFunction &alarmBoxHook()
{
    static AlarmBoxFunction hook;
    return hook;
}

// The height of Text laid out Width pixels wide as the read-only field below lays it out
// (word boundaries first, leading included); with Width 0 also its widest line unwrapped.
qreal textHeight(const QFont &Font, const QString &Text, qreal Width, qreal *Natural = nullptr)
{
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\r\\n\\x{2028}\\x{2029}]"));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal height = 0;
    for (const QString &paragraph : Text.split(breaks)) {
        QTextLayout layout(paragraph, Font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(Width > 0 ? Width : qreal(1 << 24));
            height += line.height();
            if (line.leading() < 0)
                height += qCeil(line.leading());
            if (Natural)
                *Natural = qMax(*Natural, line.naturalTextWidth());
        }
        layout.endLayout();
    }
    return height;
}

// QMessageBox shows a plain text on one line, cut at its edge, unless it is wider than its
// own limits, and never scrolls. The message is shown instead in a read-only field in the
// label's place, as wide as the text up to half the screen, wrapped at word boundaries (and
// inside a word too long for a line) and as tall as its lines; only a text taller than half
// the screen scrolls.
void fitMessageField(QMessageBox &Box, QPlainTextEdit &Field, const QScreen *screen)
{
    const QString Text = Field.toPlainText();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The box is never wider than QMessageBox's own limit for its screen: the whole width of
    // a screen up to 1024 pixels wide, otherwise that width less 480, at most 1000. The field
    // leaves room in it for the icon, the spacing and the margins.
    const int boxLimit = available.width() <= 1024 ? available.width() : qMin(available.width() - 480, 1000);
    int widest = qBound(300, available.width() / 2, 800);
    Field.setFixedWidth(widest);
    Box.layout()->activate();
    widest = qMax(1, widest - qMax(0, Box.layout()->totalMinimumSize().width() - boxLimit));
    const int tallest = qMax(120, available.height() / 2);
    // A short message would make a box too narrow for its own caption.
    const int narrowest = qMin(QFontMetrics(Box.font()).horizontalAdvance(Box.windowTitle()) * 2, widest);
    qreal natural = 0;
    textHeight(Field.font(), Text, 0, &natural);
    int width = qBound(narrowest, qCeil(natural), widest);
    // The field counts a last line that touches its bottom edge as one to scroll to.
    int height = qCeil(textHeight(Field.font(), Text, width)) + 1;
    // A scroll bar that came and went while the box is laid out would narrow the lines
    // measured here: it is there from the start or never.
    if (height > tallest) {
        height = tallest;
        const int bar = Field.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &Field);
        // The bar comes out of the lines' width where the box has no room for it.
        if (width + bar > widest)
            width = qMax(1, widest - bar);
        width += bar;
        Field.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        Field.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    Field.setFixedSize(width, height);
}

// Sizes the field again for the screen the box comes up on. A box without a parent or a
// place of its own is centred on the screen under the mouse, but only after QMessageBox has
// taken its size from the screen it was on before: the box is put on that screen first.
// The filter sees the show event before the box does.
class FieldFit : public QObject
{
public:
    FieldFit(QMessageBox *Box, QPlainTextEdit *Field) : QObject(Box), m_box(Box), m_field(Field)
    {
        Box->installEventFilter(this);
    }

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched != m_box || Event->type() != QEvent::Show || Event->spontaneous())
            return false;
        QScreen *On = ScreenOf(m_box);
        if (!m_box->parentWidget() && !m_box->testAttribute(Qt::WA_Moved)) {
            QScreen *Target = QGuiApplication::screenAt(QCursor::pos());
            if (Target && Target != On) {
                m_box->setScreen(Target);
                On = Target;
            }
        }
        fitMessageField(*m_box, *m_field, On);
        return false;
    }

private:
    QMessageBox *m_box;
    QPlainTextEdit *m_field;
};

void showWrappedText(QMessageBox &Box, const QString &Text)
{
    auto *label = Box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = qobject_cast<QGridLayout *>(Box.layout());
    const int index = grid && label ? grid->indexOf(label) : -1;
    if (index < 0)
        return;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);

    auto *field = new QPlainTextEdit(&Box);
    field->setObjectName(QStringLiteral("kestrun_message"));
    field->document()->setDocumentMargin(0);
    field->setPlainText(Text);
    field->setReadOnly(true);
    field->setFrameShape(QFrame::NoFrame);
    field->setFocusPolicy(Qt::NoFocus);
    field->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setBackgroundVisible(false);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    field->setPalette(palette);

    // The box's own label keeps the text (text() still answers it) but is not shown.
    label->hide();
    grid->addWidget(field, row, column, rowSpan, columnSpan);
    fitMessageField(Box, *field, ScreenOf(&Box));
    new FieldFit(&Box, field);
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

// Urgency hints given again at the compositor's state changes while the box waits for the focus.
constexpr int MaxUrgencyRenewals = 8;

// Drops the keyboard's presses, releases and shortcuts bound for the box during its first
// AlarmBoxKeyDelayMs after it gets the focus (each time it gets it): keys typed into another
// window as the focus comes over must not answer it. A key pressed then stays dropped, its
// repeats and its release too, so holding Space through the delay does not answer the box
// either. An auto-repeated press never answers a box: it is a key held down for something
// else, such as Enter held on the box above that has just closed.
class KeyDelay : public QObject, public QAbstractNativeEventFilter
{
public:
    KeyDelay(QMessageBox *Box, MonotonicClock Clock) : QObject(Box), m_box(Box), m_clock(std::move(Clock))
    {
        // Keys go to the focused button first: watching the application sees them all.
        qApp->installEventFilter(this);
        // On X11 the box's own focus events tell when it has the keyboard: Qt takes a
        // modal window for the active one as soon as it asks for the focus, granted or not.
        m_native = QGuiApplication::platformName() == QLatin1String("xcb");
        if (m_native)
            qApp->installNativeEventFilter(this);
        // Only there: on openbox a hint written again as it takes the box in was seen to
        // let the box take the focus.
        m_renewUrgency = m_native && X11WindowManagerName().contains(QLatin1String("wlroots"), Qt::CaseInsensitive);
    }
    ~KeyDelay() override
    {
        if (m_native)
            qApp->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &EventType, void *Message, qintptr *) override
    {
        if (!m_box->testAttribute(Qt::WA_WState_Created))
            return false;
        // wlroots compositors drop a hint given before they show the box and tell of the
        // showing by a state change: the hint is given again then. A few times at most,
        // should one answer each hint with a state change.
        if (m_renewUrgency && m_focusedAt < 0 && m_renewals < MaxUrgencyRenewals && m_box->isVisible() &&
            X11WindowStateChanged(EventType, Message, m_box->winId())) {
            ++m_renewals;
            X11RenewUrgencyHint(m_box->winId());
            return false;
        }
        switch (X11FocusChange(EventType, Message, m_box->winId())) {
        case 1:
            Focused(true);
            break;
        case -1:
            Focused(false);
            break;
        default:
            break;
        }
        return false;
    }

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        switch (Event->type()) {
        case QEvent::Show:
            if (Watched == m_box) {
                qCDebug(lcUi) << "alarm box shown" << m_box << m_clock() << Event->spontaneous();
                // Until the user gives it the focus, the box asks for attention.
                QTimer::singleShot(0, this, [this] {
                    if (m_box->isVisible() && m_focusedAt < 0)
                        X11SetUrgencyHint(m_box->winId(), true);
                });
            }
            return false;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            if (Watched == m_box && !m_native)
                Focused(Event->type() == QEvent::WindowActivate);
            return false;
        case QEvent::Hide:
            if (Watched == m_box) {
                m_focusedAt = -1;
                m_held.clear();
            }
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
            if (!ForTheBox(Watched))
                return false;
            if (Drop(Event)) {
                qCDebug(lcUi) << "alarm box drops" << Event->type() << m_box
                              << (m_focusedAt < 0 ? -1 : m_clock() - m_focusedAt);
                return true;
            }
            return false;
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
        return m_focusedAt < 0 || m_clock() - m_focusedAt < AlarmBoxKeyDelayMs;
    }

    void Focused(bool Has)
    {
        if (Has == (m_focusedAt >= 0))
            return;
        qCDebug(lcUi) << (Has ? "alarm box has the focus" : "alarm box lost the focus") << m_box;
        // A key held as the focus comes or goes is pressed or released elsewhere: kept
        // held, it would stay dropped for good.
        m_held.clear();
        m_focusedAt = Has ? m_clock() : -1;
        m_renewals = 0;
        if (m_box->isVisible())
            X11SetUrgencyHint(m_box->winId(), !Has);
    }

    // The server repeats a held key as a release and a press at one moment; Qt does not
    // always see the pair (the press may not have arrived when it looks).
    bool Repeated(const QKeyEvent *Key) const
    {
        if (Key->isAutoRepeat())
            return true;
        const auto released = m_releasedAt.find(Key->key());
        return Key->timestamp() != 0 && released != m_releasedAt.end() && Key->timestamp() >= released->second &&
               Key->timestamp() - released->second <= 2;
    }

    bool Drop(QEvent *Event)
    {
        if (Event->type() == QEvent::Shortcut)
            return Early();
        const auto *key = static_cast<QKeyEvent *>(Event);
        const bool held = m_held.count(key->key()) > 0;
        if (Event->type() == QEvent::KeyRelease) {
            m_releasedAt[key->key()] = key->timestamp();
            if (held && !key->isAutoRepeat())
                m_held.erase(key->key());
            return held || key->isAutoRepeat();
        }
        if (held)
            return true;
        if (Repeated(key)) {
            // The rest of that key's repeats, and its release, are not the box's either.
            if (Event->type() == QEvent::KeyPress)
                m_held.insert(key->key());
            return true;
        }
        if (!Early())
            return false;
        if (Event->type() == QEvent::KeyPress)
            m_held.insert(key->key());
        return true;
    }

    QMessageBox *m_box;
    MonotonicClock m_clock;
    int64_t m_focusedAt = -1;
    bool m_renewUrgency = false;
    int m_renewals = 0;
    bool m_native = false;
    std::set<int> m_held;
    std::map<int, quint64> m_releasedAt;
};

// Until its window is on the screen the box refuses the focus. On X11 Qt asks the window
// manager to activate a modal window as it maps it, whatever the user does elsewhere:
// refusing the focus (the input hint) turns that request down. Once mapped, the box takes
// the focus as any window does when the user gives it (a click, Alt+Tab).
class FocusRefusal : public QObject
{
public:
    FocusRefusal(QWindow *Window) : QObject(Window), m_window(Window) { Window->installEventFilter(this); }

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // The activation request went out as the window was mapped, before this.
        if (Watched == m_window && Event->type() == QEvent::Expose && m_window->isExposed()) {
            m_window->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                m_window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
                qCDebug(lcUi) << "alarm box accepts the focus";
                deleteLater();
            });
        }
        return false;
    }

private:
    QWindow *m_window;
};

void ShowWithoutFocus(QMessageBox &Box)
{
    // The window manager's focus rules: a window mapped with user time 0 is not given the focus.
    Box.setAttribute(Qt::WA_ShowWithoutActivating);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    Box.setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    Box.winId();
    if (QWindow *Handle = Box.windowHandle()) {
        // Qt reads the attribute when it makes the native window; one made earlier takes
        // the property the attribute would have given it.
        Handle->setProperty("_q_showWithoutActivating", true);
        new FocusRefusal(Handle);
    }
}

} // namespace

QString AlarmBoxCaption()
{
    return QStringLiteral("Timer message!");
}

std::unique_ptr<QMessageBox> MakeAlarmMessageBox(const QString &Text, MonotonicClock Clock, int32_t SnoozeMinutes)
{
    auto box = std::make_unique<QMessageBox>();
    new KeyDelay(box.get(), Clock ? std::move(Clock) : MonotonicClock(systemMonotonicMs));
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(AlarmBoxCaption());
    box->setTextFormat(Qt::PlainText);
    box->setText(Text);
    showWrappedText(*box, Text);
    // Qt makes the box an alert named by its caption; a reader speaks the message with it.
    box->setAccessibleDescription(Text);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    if (SnoozeMinutes > 0) {
        QPushButton *snooze =
            box->addButton(QStringLiteral("&") + SnoozeCaption(SnoozeMinutes), QMessageBox::RejectRole);
        snooze->setObjectName(QStringLiteral("kestrun_snooze"));
        // Added buttons take the default and Escape's place unless told otherwise.
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Ok);
    }
    // Setting the modality resets the window flags, so the stay-on-top hint comes after it.
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return box;
}

bool AlarmBoxSnoozed(const QMessageBox &Box)
{
    const QAbstractButton *clicked = Box.clickedButton();
    return clicked && clicked->objectName() == QStringLiteral("kestrun_snooze");
}

bool ShowAlarmMessageBox(const QString &Text, int32_t SnoozeMinutes)
{
    std::unique_ptr<QMessageBox> box = MakeAlarmMessageBox(Text, {}, SnoozeMinutes);
    if (alarmBoxHook()) {
        alarmBoxHook()(*box);
        return AlarmBoxSnoozed(*box);
    }
    // The stay-on-top hint keeps the box in the window manager's upper layer; once
    // it is mapped, raise it over earlier boxes. It takes the focus only from the
    // program's own windows: keys typed into another program stay there, and the box
    // asks for attention instead until the user gives it the focus.
    const bool TakeFocus = AlarmBoxTakesFocus();
    if (!TakeFocus)
        ShowWithoutFocus(*box);
    qCDebug(lcUi) << "alarm box takes the focus:" << TakeFocus;
    QMessageBox *shown = box.get();
    QTimer::singleShot(0, shown, [shown, TakeFocus] {
        shown->raise();
        if (TakeFocus)
            shown->activateWindow();
    });
    box->exec();
    return AlarmBoxSnoozed(*box);
}

bool AlarmBoxTakesFocus()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QGuiApplication::focusWindow() != nullptr;
    // Qt hears of a focus that went to another program only a moment later: the server
    // knows now.
    const WId Focus = X11InputFocus();
    if (!Focus)
        return false;
    const QWindowList Windows = QGuiApplication::topLevelWindows();
    return std::any_of(Windows.begin(), Windows.end(),
                       [Focus](const QWindow *W) { return W->handle() && W->winId() == Focus; });
}

void SetAlarmMessageBoxHook(AlarmBoxFunction Hook)
{
    alarmBoxHook() = std::move(Hook);
}

namespace {

NoticeBoxFunction &noticeBoxHook()
{
    static NoticeBoxFunction hook;
    return hook;
}

} // namespace

void ShowSettingsNoticeBox(const QString &Caption, const QString &Text)
{
    qCInfo(lcUi).noquote() << "notice box" << Caption << "text:" << QString(Text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (noticeBoxHook()) {
        noticeBoxHook()(Caption, Text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, Caption, Text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void SetSettingsNoticeBoxHook(NoticeBoxFunction Hook)
{
    noticeBoxHook() = std::move(Hook);
}
