// What the network tools' tests share: the fake host (support/Fakehost.h)
// as the main window's services, the lines of a memo and the process's
// Winsock starts.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "classlib/Stdctrls.h"
#include "support/Fakehost.h"
#include "support/Testutil.h"

std::vector<String> MemoLines(TCustomMemo* memo);
// Waits (pumping) until the memo has a line equal to text.
::testing::AssertionResult WaitForLine(TCustomMemo* memo, const String& text, DWORD timeoutMs = 10000);
// The lines from the first one equal to first on.
std::vector<String> LinesFrom(TCustomMemo* memo, const String& first);
// The number of WSAStartup calls not yet matched by WSACleanup in the
// process (counted by ending them all and starting them again): call only
// while no socket is open.
int WinsockStartups();
