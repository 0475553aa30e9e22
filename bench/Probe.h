// The main window's delay under a bench step: a thread posts a message to
// it every 10 ms, the time of posting in lParam (QueryPerformanceCounter
// ticks); the window's procedure, subclassed, takes the delay until the
// message is handled.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace probe {

constexpr UINT WM_PROBE = WM_APP + 7;

struct TFigures {
  std::atomic<double> worst{0};  // ms
  std::atomic<int> probes{0};
  std::atomic<int> over50{0};
  std::atomic<int> over100{0};
};
inline TFigures figures;
inline bool printSlow = false;  // a line for each probe over 50 ms
inline WNDPROC oldProc = nullptr;

inline LRESULT CALLBACK ProbeProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PROBE) {
    LARGE_INTEGER c, f;
    QueryPerformanceCounter(&c);
    QueryPerformanceFrequency(&f);
    double delay = static_cast<double>(c.QuadPart - lp) * 1000.0 / static_cast<double>(f.QuadPart);
    if (delay > figures.worst) figures.worst = delay;
    if (delay > 50) {
      ++figures.over50;
      if (printSlow)
        std::printf("slow probe %.1f ms at %.3f\n", delay,
                    std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
    }
    if (delay > 100) ++figures.over100;
    ++figures.probes;
    return 0;
  }
  return CallWindowProcA(oldProc, wnd, msg, wp, lp);
}

inline void Install(HWND wnd) {
  oldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProbeProc)));
}

inline void Remove(HWND wnd) { SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc)); }

inline void Reset() {
  figures.worst = 0;
  figures.probes = 0;
  figures.over50 = 0;
  figures.over100 = 0;
}

// Posts while it lives.
class TProber {
 public:
  explicit TProber(HWND wnd) : wnd_(wnd) {
    thread_ = std::thread([this] {
      while (!stop_) {
        LARGE_INTEGER c;
        QueryPerformanceCounter(&c);
        PostMessageA(wnd_, WM_PROBE, 0, static_cast<LPARAM>(c.QuadPart));
        Sleep(10);
      }
    });
  }
  ~TProber() {
    stop_ = true;
    thread_.join();
  }
  TProber(const TProber&) = delete;
  TProber& operator=(const TProber&) = delete;

 private:
  HWND wnd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace probe
