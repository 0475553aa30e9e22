// The floating bars' quarter-second watch as a clock for window tests: a
// floating bar covered by its form must be back before the watch has ticked
// twice, sooner than a user would see it, counted in the watch's own ticks
// whatever the machine's load. For programs that link the bars.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "bars/Dxbar.h"
#include "classlib/Wndclass.h"

// The bars' system as it is, with the watch's procedure called through a
// counter (no other timer of the bars takes 250 ms), for the object's
// lifetime.
class TWatchTicks : public TdxBarSystem {
 public:
  TWatchTicks() : previous_(dxBarSetSystem(this)) {
    // A watch already running starts again through this one.
    dxBarStopWatchingFloatingBars();
  }
  ~TWatchTicks() override {
    // A watch started through this one starts again with the real procedure.
    dxBarStopWatchingFloatingBars();
    dxBarSetSystem(previous_);
  }
  TWatchTicks(const TWatchTicks&) = delete;
  TWatchTicks& operator=(const TWatchTicks&) = delete;
  UINT_PTR SetTimer(UINT elapse, TIMERPROC proc) override {
    if (elapse != 250) return TdxBarSystem::SetTimer(elapse, proc);
    watch_ = proc;
    return TdxBarSystem::SetTimer(elapse, Tick);
  }
  // The watch's ticks so far.
  static int Count() { return count_; }

  // Pumps until check holds or the watch has ticked twice since the call;
  // the last check, with the ticks counted when it failed. A bound of 5 s
  // only ends the loop should the watch have stopped.
  static ::testing::AssertionResult WithinTwoTicks(const std::function<::testing::AssertionResult()>& check) {
    const int start = count_;
    const uint64_t deadline = GetTickCount64() + 5000;
    ::testing::AssertionResult r = check();
    while (!r && count_ - start < 2 && GetTickCount64() < deadline) {
      MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
      ProcessQueuedMessages();
      r = check();
    }
    if (!r) r << " (" << count_ - start << " ticks of the watch later)";
    return r;
  }

 private:
  static void CALLBACK Tick(HWND wnd, UINT msg, UINT_PTR id, DWORD time) {
    ++count_;
    if (watch_) watch_(wnd, msg, id, time);
  }
  static inline TIMERPROC watch_ = nullptr;
  static inline int count_ = 0;
  TdxBarSystem* previous_;
};
