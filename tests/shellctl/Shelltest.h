// Shared by the shell test programs. They run in the shell tests' own Wine
// prefix (no Z:, drive T:, an empty desktop); Shelltest.cpp, in every such
// program, checks that prefix before the first test (and runs none when it
// is wrong) and initialises OLE for the run.
#pragma once

#include <atomic>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shellctl/Uptshellutils.h"
#include "support/Shellfakes.h"
#include "support/Testutil.h"

// What is wrong with the prefix for the shell tests; empty when nothing is.
String ShellPrefixProblems();
// The program's own folder on T: ("T:\<program>"), made on first use.
String ShellTestFolder();
// A new, empty folder in it.
String MakeShellTestFolder(const String& name);


// An allocator over the task allocator that knows which of its blocks are
// still live; blocks it did not make go to the task allocator.
class TCountingMalloc : public IMalloc {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  void* STDMETHODCALLTYPE Alloc(SIZE_T size) override;
  void* STDMETHODCALLTYPE Realloc(void* p, SIZE_T size) override;
  void STDMETHODCALLTYPE Free(void* p) override;
  SIZE_T STDMETHODCALLTYPE GetSize(void* p) override;
  int STDMETHODCALLTYPE DidAlloc(void* p) override { return live_.count(p) ? 1 : 0; }
  void STDMETHODCALLTYPE HeapMinimize() override {}

  size_t Live() const { return live_.size(); }
  size_t Made = 0;  // blocks handed out in all
  // While set, Alloc fails.
  bool FailAlloc = false;

 private:
  std::set<void*> live_;
};

// The counting allocator in place of the shell allocator for a scope.
class TScopedShellMalloc {
 public:
  TScopedShellMalloc() { previous_ = SetShellIMalloc(&Malloc); }
  ~TScopedShellMalloc() { SetShellIMalloc(previous_); }
  TCountingMalloc Malloc;

 private:
  IMalloc* previous_;
};


// HKEY_CLASSES_ROOT seen as HKCU\Software\Classes for a scope (this Wine
// does not merge the user's classes into it).
class TScopedUserClasses {
 public:
  TScopedUserClasses();
  ~TScopedUserClasses();

 private:
  HKEY classes_ = nullptr;
};

