// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Errors.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <vector>

class TAlarm;

// A growable array of item pointers with the index check of every indexed access.
// It refers to its items and never owns them.
template <class T> class TList
{
public:
    virtual ~TList() = default;

    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    T *Get(int32_t Index) const
    {
        Check(Index);
        return m_items[static_cast<size_t>(Index)];
    }
    void Put(int32_t Index, T *Item)
    {
        Check(Index);
        m_items[static_cast<size_t>(Index)] = Item;
    }
    void Insert(int32_t Index, T *Item)
    {
        if (Index < 0 || Index > Count())
            throw EListError(Index);
        m_items.insert(m_items.begin() + Index, Item);
    }
    void Delete(int32_t Index)
    {
        Check(Index);
        m_items.erase(m_items.begin() + Index);
    }
    // Removes the first entry equal to Item; returns its former index, or -1.
    int32_t Remove(const T *Item)
    {
        const int32_t Index = IndexOf(Item);
        if (Index >= 0)
            m_items.erase(m_items.begin() + Index);
        return Index;
    }
    int32_t IndexOf(const T *Item) const
    {
        auto It = std::find(m_items.begin(), m_items.end(), Item);
        return It == m_items.end() ? -1 : static_cast<int32_t>(It - m_items.begin());
    }
    void Add(T *Item) { m_items.push_back(Item); }
    // Drops null entries.
    void Pack() { m_items.erase(std::remove(m_items.begin(), m_items.end(), nullptr), m_items.end()); }

private:
    void Check(int32_t Index) const
    {
        if (Index < 0 || Index >= Count())
            throw EListError(Index);
    }

    std::vector<T *> m_items;
};

// A pointer list kept in the order of Compare, holding at most one item per key.
// Compare(A, B) is negative when A sorts first, 0 for equal keys, positive otherwise; it may be null.
template <class T> class TSortedList : public TList<T>
{
public:
    using TCompare = int32_t (*)(const T *A, const T *B);

    explicit TSortedList(TCompare ACompare) : Compare(ACompare) {}

    TCompare Compare;

    // Inserts Item where it belongs and returns that position; an item with an equal key
    // is not inserted and the position of the one present is returned.
    virtual int32_t AddSorted(T *Item)
    {
        int32_t Position = 0;
        if (!FindPosition(Item, Position))
            this->Insert(Position, Item);
        return Position;
    }

    virtual bool FindPosition(const T *Item, int32_t &Position) const
    {
        const int32_t N = this->Count();
        if (!Compare) {
            Position = std::max(N - 1, 0);
            return false;
        }
        if (N == 0) {
            Position = 0;
            return false;
        }
        // Appending a later item costs one comparison.
        if (Compare(Item, this->Get(N - 1)) > 0) {
            Position = N;
            return false;
        }
        int32_t Lo = 0, Hi = N - 1;
        bool Found = false;
        while (Lo <= Hi) {
            const int32_t Mid = static_cast<int32_t>((static_cast<uint32_t>(Lo) + static_cast<uint32_t>(Hi)) >> 1);
            const int32_t C = Compare(this->Get(Mid), Item);
            if (C < 0) {
                Lo = Mid + 1;
            } else {
                Hi = Mid - 1;
                if (C == 0)
                    Found = true;
            }
        }
        Position = Lo;
        return Found;
    }

    virtual void Sort()
    {
        if (this->Count() == 0 || !Compare)
            return;
        QuickSort(0, this->Count() - 1);
    }

private:
    void QuickSort(int32_t L, int32_t R)
    {
        int32_t I;
        do {
            I = L;
            int32_t J = R;
            T *P = this->Get(static_cast<int32_t>((static_cast<uint32_t>(L) + static_cast<uint32_t>(R)) >> 1));
            do {
                while (Compare(this->Get(I), P) < 0)
                    ++I;
                while (Compare(this->Get(J), P) > 0)
                    --J;
                if (I <= J) {
                    T *Tmp = this->Get(I);
                    this->Put(I, this->Get(J));
                    this->Put(J, Tmp);
                    ++I;
                    --J;
                }
            } while (I <= J);
            if (L < J)
                QuickSort(L, J);
            L = I;
        } while (I < R);
    }
};

// The program's one event list: events ordered by time of day.
using TAlarmList = TSortedList<TAlarm>;

// Where the tone primitives send their tone. The platform supplies the real one
// (sound device, PC speaker or silence); tests supply a recorder.
class TToneOutput
{
public:
    virtual ~TToneOutput() = default;
    // Starts a continuous tone of Hz, or retunes a sounding one without a gap.
    virtual void Tone(double Hz) = 0;
    // Back to the state at program start: silent.
    virtual void Silence() = 0;
    // The level of the tones from the next one on: Volume percent (0..100), and with FadeIn
    // a rise from silence over the first seconds after a silence. Outputs without a level
    // control (the PC speaker) ignore it.
    virtual void SetLevel(int32_t Volume, bool FadeIn)
    {
        Q_UNUSED(Volume)
        Q_UNUSED(FadeIn)
    }
    // False once the output knows that nothing it plays can be heard (no sound device).
    virtual bool Heard() const { return true; }
    // Asks the output to find out, without sounding, whether it can be heard. Never blocks.
    virtual void Look() {}
};

// Fixed once at program start, before any tone is played; null means no sound at all.
void SetToneOutput(TToneOutput *Output);
TToneOutput *ToneOutput();

// The frequency the speaker timer really produces for Frequency > 0: 1193180 / divisor,
// the divisor being the low 16 bits of 1193180 div Frequency (0 counts as 65536).
double ToneFrequency(int32_t Frequency);

// Frequency 0 changes nothing; a sounding tone goes on.
void ToneOn(int32_t Frequency);
void ToneOff();
