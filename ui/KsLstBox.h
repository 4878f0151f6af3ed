#pragma once

#include "core/Colors.h"
#include "core/KsCommon.h"

#include <QScrollBar>
#include <QWidget>
#include <functional>

class TKsListView;

// The frame laid over the whole list: a sunken one-pixel box that hands the list its
// presses, releases, clicks and double-clicks, but not pointer movement.
class TTransBevel : public QWidget
{
    Q_OBJECT
public:
    explicit TTransBevel(TKsListView *AOwner);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
};

enum TBorderStyle : uint8_t { bsNone = 0, bsSingle = 1 };

// The scroll bar record the list keeps and pushes whole to its scroll bar.
struct SCROLLINFO
{
    int32_t cbSize = 28;
    uint32_t fMask = 0x17;
    int32_t nMin = 0;
    int32_t nMax = 0;
    uint32_t nPage = 0;
    int32_t nPos = 0;
    int32_t nTrackPos = 0;
};

// The custom-drawn list of event times. It owns the list object it holds, not the items.
class TKsListView : public QWidget
{
    Q_OBJECT
public:
    using TGetItemText = std::function<QString(TAlarmList *AList, int32_t Index)>;
    using TFocusItemEvent = std::function<void(TKsListView *Sender, int32_t Index)>;

    explicit TKsListView(QWidget *Parent = nullptr);
    ~TKsListView() override;

    // Fields other windows read directly.
    TAlarmList *List = nullptr;
    int32_t FocusIndex = 0;
    int32_t TopIndex = 0;
    int32_t ItemHeight = 15;
    bool MouseSelecting = false;
    SCROLLINFO ScrollState;

    TGetItemText OnGetItemText;
    TFocusItemEvent OnFocusItem;

    // Frees the list held (not its items) and holds AList (may be null).
    void SetItemList(TAlarmList *AList);
    TBorderStyle BorderStyle() const;
    void SetBorderStyle(TBorderStyle Value);
    int32_t ItemCount() const;
    TAlarm *GetItem(int32_t Index) const;
    void DoFocusItem();
    void ClearItems();
    int32_t AddItem(TAlarm *Item);
    void DeleteItem(int32_t Index);

    // Background of the rows and of the area below them.
    TColor Color() const;
    void SetColor(TColor Value);
    // Face, size (which sets ItemHeight), styles and colour of the row text.
    const TFontSpec &Font() const;
    void SetFont(const TFontSpec &Value);

    int32_t VisibleRows() const;
    QScrollBar *ScrollBar() const;

    // The text handler installed at construction: empty for every index outside the list.
    QString DefaultItemText(TAlarmList *AList, int32_t Index);
};
