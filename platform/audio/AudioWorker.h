// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

// Ends an output's worker thread: Shared (its Mutex, Quit, Wake and the Done promise the
// thread keeps when it finishes) is told to quit, and the thread joined. A hung sound server
// must not keep the program from ending: a thread not done within a second is let go, and
// the shared state it holds stays alive with it.
template <class TShared> void StopAudioWorker(std::thread &Thread, TShared &Shared)
{
    std::future<void> Finished = Shared.Done.get_future();
    {
        std::lock_guard L(Shared.Mutex);
        Shared.Quit = true;
    }
    Shared.Wake.notify_all();
    if (Finished.wait_for(std::chrono::seconds(1)) == std::future_status::ready)
        Thread.join();
    else
        Thread.detach();
}
