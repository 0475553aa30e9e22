#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>
#include <utility>

#include "Views.h"
#include "support/Input.h"
#include "support/Pixels.h"
#include "support/Screenshot.h"
#include "support/Testutil.h"
#include "support/Winwait.h"

namespace {

struct TListFixture : ::testing::Test {
  void SetUp() override {
    form = new TViewsForm(Application);
    list = form->List;
    HWND h = list->Handle();
    (void)h;
  }
  void TearDown() override {
    if (form) form->Free();
  }
  void AddColumns(std::initializer_list<const char*> captions, int width = 90) {
    for (const char* c : captions) {
      TListColumn* col = list->Columns()->Add();
      col->SetCaption(c);
      col->SetWidth(width);
    }
  }
  // Rows of "caption,sub1,sub2,...".
  void AddRows(std::initializer_list<const char*> rows) {
    for (const char* r : rows) {
      std::vector<String> parts(1);
      for (const char* c = r; *c; ++c) {
        if (*c == ',')
          parts.emplace_back();
        else
          parts.back() += *c;
      }
      TListItem* it = list->Items()->Add();
      it->SetCaption(parts[0]);
      for (size_t i = 1; i < parts.size(); ++i) it->SubItems()->Add(parts[i]);
    }
  }
  void ShowForm() {
    form->Show();
    ASSERT_TRUE(WaitVisible(form->Handle()));
    PumpFor(50);
  }
  TViewsForm* form = nullptr;
  TListView* list = nullptr;
};

int SizeOf(TListItem* item) { return item->SubItems()->Count() > 0 ? StrToIntDef(item->SubItems()->Get(0), 0) : 0; }

}  // namespace

TEST_F(TListFixture, ReportShowsColumnsSubItemsAndImagesThroughCallbacks) {
  AddColumns({"Name", "Size", "Date"});
  list->Columns()->Items(1)->SetAlignment(taRightJustify);
  list->SetSmallImages(form->Images);
  AddRows({"alpha,10,Jan 1", "beta,200,Feb 2", "gamma,3000,Mar 3"});
  list->Items()->Item(0)->SetImageIndex(0);
  list->Items()->Item(1)->SetImageIndex(1);
  list->Items()->Item(2)->SetImageIndex(2);
  HWND h = list->Handle();
  ShowForm();
  EXPECT_EQ(SendMessageA(h, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(CellText(h, 1, 0), "beta");
  EXPECT_EQ(CellText(h, 1, 1), "200");
  EXPECT_EQ(CellText(h, 2, 2), "Mar 3");
  EXPECT_EQ(CellText(h, 0, 3), "");  // no such sub-item
  EXPECT_EQ(ItemImage(h, 2), 2);
  // A sub-item changed later shows, as does one removed.
  list->Items()->Item(0)->SubItems()->Put(1, "Dec 31");
  list->Items()->Item(2)->SubItems()->Delete(1);
  EXPECT_EQ(CellText(h, 0, 2), "Dec 31");
  EXPECT_EQ(CellText(h, 2, 2), "");
  HWND header = list->HeaderHandle();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 3);
  // OnGetImageIndex answers on display.
  list->OnGetImageIndex = [](TObject*, TListItem* it) { it->SetImageIndex(it->Index() == 0 ? 1 : it->ImageIndex()); };
  EXPECT_EQ(ItemImage(h, 0), 1);
  list->OnGetImageIndex = nullptr;
  list->Items()->Item(0)->SetImageIndex(0);
  list->Repaint();
  PumpFor(50);
  SaveScreenshot(form->Handle());
  TDibSurface s = CaptureClient(h);
  TRect icon0 = list->Items()->Item(0)->DisplayRect(drIcon);
  TRect icon1 = list->Items()->Item(1)->DisplayRect(drIcon);
  EXPECT_GT(CountColor(s, icon0, RGB(255, 0, 0)), 100);
  EXPECT_GT(CountColor(s, icon1, RGB(0, 0, 255)), 100);
  // Text is drawn in the label of each row (dark pixels on the white background).
  TRect label = list->Items()->Item(1)->DisplayRect(drLabel);
  int dark = 0;
  for (int y = label.top; y < label.bottom; ++y)
    for (int x = label.left; x < label.right; ++x)
      if (GetRValue(s.Pixel(x, y)) < 100) ++dark;
  EXPECT_GT(dark, 10);
}

TEST_F(TListFixture, OnDataGivesTheTextsOnDisplay) {
  AddColumns({"Name", "Twice"});
  for (int i = 0; i < 3; ++i) {
    TListItem* it = list->Items()->Add();
    it->SetData(reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)));
    it->SubItems()->Add("");
  }
  list->OnData = [](TObject*, TListItem* item, int sub, String& text) {
    intptr_t n = reinterpret_cast<intptr_t>(item->Data());
    text = sub == 0 ? Format("row %d", static_cast<int>(n)) : IntToStr(static_cast<int>(2 * n));
  };
  HWND h = list->Handle();
  EXPECT_EQ(CellText(h, 2, 0), "row 3");
  EXPECT_EQ(CellText(h, 1, 1), "4");
  // A text longer than the window's buffer is cut, not overrun.
  list->OnData = [](TObject*, TListItem*, int, String& text) { text = String(1000, 'x'); };
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  LVITEMA it{};
  it.pszText = buf;
  it.cchTextMax = 5;
  SendMessageA(h, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_STREQ(buf, "xxxx");
  EXPECT_EQ(buf[5], '#');
}

TEST_F(TListFixture, SortTypeBothKeepsTheOrderOfOnCompare) {
  AddColumns({"Name", "Size"});
  list->OnCompare = [](TObject*, TListItem* a, TListItem* b, LPARAM, int& c) { c = SizeOf(a) - SizeOf(b); };
  list->SetSortType(stBoth);
  HWND h = list->Handle();
  int compares = 0;
  list->Items()->BeginUpdate();
  AddRows({"c,30", "a,10", "d,40", "b,20"});
  EXPECT_EQ(Captions(h), Strings({"c", "a", "d", "b"}));  // sorted once, at the end
  list->Items()->EndUpdate();
  EXPECT_EQ(Captions(h), Strings({"a", "b", "c", "d"}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list->Items()->Item(i)->Index(), i);
  // A change of the caption places the item again; sizes decide the order.
  TListItem* d = list->Items()->Item(3);
  d->SubItems()->Put(0, "5");
  d->SetCaption("dd");
  EXPECT_EQ(Captions(h), Strings({"dd", "a", "b", "c"}));
  EXPECT_EQ(d->Index(), 0);
  // Added outside an update, an item takes its place as soon as it has a caption.
  TListItem* e = list->Items()->Add();
  e->SubItems()->Add("15");
  e->SetCaption("e");
  EXPECT_EQ(Captions(h), Strings({"dd", "a", "e", "b", "c"}));
  // CustomSort with a callback of its own; equal items keep their order.
  list->CustomSort(
      [](LPARAM a, LPARAM b, LPARAM data) -> int {
        auto* x = reinterpret_cast<TListItem*>(a);
        auto* y = reinterpret_cast<TListItem*>(b);
        return static_cast<int>(data) * ((SizeOf(x) >= 15) - (SizeOf(y) >= 15));
      },
      -1);
  EXPECT_EQ(Captions(h), Strings({"e", "b", "c", "dd", "a"}));
  // AlphaSort without OnCompare orders by caption.
  list->OnCompare = [&](TObject*, TListItem* a, TListItem* b, LPARAM, int& c) {
    ++compares;
    c = lstrcmpA(a->Caption().c_str(), b->Caption().c_str());
  };
  list->AlphaSort();
  EXPECT_GT(compares, 0);
  EXPECT_EQ(Captions(h), Strings({"a", "b", "c", "dd", "e"}));
  // The selection follows its item through a sort.
  list->Items()->Item(0)->SetSelected(true);
  list->OnCompare = nullptr;
  list->CustomSort([](LPARAM a, LPARAM b, LPARAM) -> int {
    return -lstrcmpA(reinterpret_cast<TListItem*>(a)->Caption().c_str(), reinterpret_cast<TListItem*>(b)->Caption().c_str());
  }, 0);
  EXPECT_EQ(Captions(h), Strings({"e", "dd", "c", "b", "a"}));
  ASSERT_NE(list->Selected(), nullptr);
  EXPECT_EQ(list->Selected()->Caption(), "a");
  EXPECT_EQ(list->Selected()->Index(), 4);
}

TEST_F(TListFixture, AComparisonThatThrowsLeavesEveryItemInPlace) {
  AddColumns({"Name"});
  AddRows({"c", "a", "b", "e", "d"});
  int calls = 0;
  list->OnCompare = [&](TObject*, TListItem* a, TListItem* b, LPARAM, int& c) {
    if (++calls == 4) throw EConvertError("bad item");
    c = lstrcmpA(a->Caption().c_str(), b->Caption().c_str());
  };
  EXPECT_THROW(list->AlphaSort(), EConvertError);
  EXPECT_EQ(Captions(list->Handle()), Strings({"c", "a", "b", "e", "d"}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list->Items()->Item(i)->Index(), i);
}

TEST_F(TListFixture, SelectionFocusAndClicks) {
  AddColumns({"Name"}, 200);
  AddRows({"one", "two", "three", "four"});
  list->SetMultiSelect(true);
  std::vector<String> selects;
  int clicks = 0;
  list->OnSelectItem = [&](TObject*, TListItem* it, bool on) { selects.push_back((on ? "+" : "-") + it->Caption()); };
  list->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  TListItems* items = list->Items();
  items->Item(1)->SetSelected(true);
  items->Item(3)->SetSelected(true);
  items->Item(3)->SetFocused(true);
  EXPECT_EQ(list->SelCount(), 2);
  EXPECT_EQ(list->Selected(), items->Item(1));
  EXPECT_EQ(list->ItemFocused(), items->Item(3));
  EXPECT_EQ(list->GetNextItem(items->Item(1), sdAll, {isSelected}), items->Item(3));
  EXPECT_EQ(list->GetNextItem(items->Item(3), sdAll, {isSelected}), nullptr);
  EXPECT_EQ(selects, Strings({"+two", "+four"}));
  list->SelectAll();
  EXPECT_EQ(list->SelCount(), 4);
  list->ClearSelection();
  EXPECT_EQ(list->SelCount(), 0);
  EXPECT_EQ(list->Selected(), nullptr);
  list->SetSelected(items->Item(2));
  EXPECT_EQ(list->SelCount(), 1);
  // OnChanging may refuse a change of state.
  list->OnChanging = [](TObject*, TListItem* it, TItemChange change, bool& allow) {
    allow = !(change == ctState && it && it->Caption() == "four");
  };
  items->Item(3)->SetSelected(true);
  EXPECT_FALSE(items->Item(3)->Selected());
  list->OnChanging = nullptr;
  // A click with the mouse selects the item under it, alone, and is a click.
  TRect r = items->Item(0)->DisplayRect(drLabel);
  ASSERT_TRUE(Click(list->Handle(), POINT{r.left + 5, (r.top + r.bottom) / 2}));
  ASSERT_TRUE(WaitFor([&] { return clicks == 1; }, 2000));
  EXPECT_EQ(list->Selected(), items->Item(0));
  EXPECT_EQ(list->SelCount(), 1);
  EXPECT_EQ(list->GetItemAt(r.left + 5, (r.top + r.bottom) / 2), items->Item(0));
  EXPECT_TRUE(list->GetHitTestInfoAt(r.left + 5, (r.top + r.bottom) / 2).Contains(htOnLabel));
  // A double click is one OnDblClick.
  int doubles = 0;
  list->OnDblClick = [&](TObject*) { ++doubles; };
  TRect r2 = items->Item(2)->DisplayRect(drLabel);
  ASSERT_TRUE(DoubleClick(list->Handle(), POINT{r2.left + 5, (r2.top + r2.bottom) / 2}));
  ASSERT_TRUE(WaitFor([&] { return doubles > 0; }, 2000));
  PumpFor(50);
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(list->Selected(), items->Item(2));
  TRect last = items->Item(3)->DisplayRect(drBounds);
  EXPECT_EQ(list->GetItemAt(5, last.bottom + 40), nullptr);
  EXPECT_TRUE(list->GetHitTestInfoAt(5, last.bottom + 40).Contains(htNowhere));
}

TEST_F(TListFixture, AVirtualWindowKeepsTextsAndStatesWithTheirItems) {
  // A list made virtual after it had items and a selection: the window asks
  // for every text, and the selection and focus follow their items through
  // a sort, an insertion before them and a deletion; the type-ahead search
  // finds a caption; Clear empties it; other states come from the items.
  AddColumns({"Name", "Size"}, 120);
  AddRows({"delta,4", "bravo,2", "alpha,1"});
  list->SetMultiSelect(true);
  list->Items()->Item(1)->SetSelected(true);
  list->SetVirtualWindow(true);
  ShowForm();
  HWND h = list->Handle();
  EXPECT_TRUE(GetWindowLongPtrA(h, GWL_STYLE) & LVS_OWNERDATA);
  EXPECT_EQ(Captions(h), Strings({"delta", "bravo", "alpha"}));
  EXPECT_EQ(CellText(h, 0, 1), "4");
  TListItem* bravo = list->Items()->Item(1);
  TListItem* delta = list->Items()->Item(0);
  delta->SetSelected(true);
  delta->SetFocused(true);
  EXPECT_EQ(list->SelCount(), 2);

  list->AlphaSort();
  EXPECT_EQ(Captions(h), Strings({"alpha", "bravo", "delta"}));
  TListItem* first = list->Items()->Insert(0);
  first->SetCaption("aaa");
  first->SubItems()->Add("9");
  EXPECT_EQ(CellText(h, 0, 1), "9");
  list->Items()->Item(1)->Delete();  // alpha
  EXPECT_EQ(Captions(h), Strings({"aaa", "bravo", "delta"}));
  EXPECT_EQ(list->SelCount(), 2);
  EXPECT_TRUE(bravo->Selected());
  EXPECT_TRUE(delta->Selected());
  EXPECT_FALSE(first->Selected());
  EXPECT_EQ(list->ItemFocused(), delta);
  EXPECT_EQ(list->GetNextItem(bravo, sdAll, {isSelected}), delta);

  // Cut is the item's own state, not the window's.
  bravo->SetCut(true);
  EXPECT_TRUE(bravo->Cut());
  EXPECT_EQ(SendMessageA(h, LVM_GETITEMSTATE, 1, LVIS_CUT) & LVIS_CUT, static_cast<LRESULT>(LVIS_CUT));

  // Typing the start of a caption selects that item.
  list->ClearSelection();
  ASSERT_TRUE(TypeInto(h, "de"));
  ASSERT_TRUE(WaitFor([&] { return list->Selected() == delta; }, 2000));
  SaveScreenshot(form->Handle());

  list->Items()->Clear();
  EXPECT_EQ(SendMessageA(h, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(list->SelCount(), 0);
}

// An order found apart takes the items as given, their selection and
// focus with them, in a window with items and in a virtual one; an order
// that is not the list's items, each once, changes nothing.
TEST_F(TListFixture, ReorderTakesAnOrderFoundApart) {
  AddColumns({"Name"});
  AddRows({"a", "b", "c"});
  list->SetMultiSelect(true);
  ShowForm();
  for (bool virtualWindow : {false, true}) {
    SCOPED_TRACE(virtualWindow ? "virtual" : "items in the window");
    list->SetVirtualWindow(virtualWindow);
    HWND h = list->Handle();
    TListItem* a = list->Items()->Item(0);
    TListItem* b = list->Items()->Item(1);
    TListItem* c = list->Items()->Item(2);
    b->SetSelected(true);
    b->SetFocused(true);
    EXPECT_TRUE(list->Reorder({c, a, b}));
    EXPECT_EQ(Captions(h), Strings({"c", "a", "b"}));
    EXPECT_EQ(b->Index(), 2);
    EXPECT_TRUE(b->Selected());
    EXPECT_EQ(list->SelCount(), 1);
    EXPECT_EQ(list->ItemFocused(), b);
    EXPECT_FALSE(list->Reorder({c, a}));
    EXPECT_FALSE(list->Reorder({c, a, a}));
    EXPECT_EQ(Captions(h), Strings({"c", "a", "b"}));
    EXPECT_TRUE(list->Reorder({a, b, c}));
    list->ClearSelection();
  }
}

// Items deleted together go in one go, in a window with items and in a
// virtual one: OnDeletion once for each, and the items left keep their
// selection and focus; items not of the list, or given twice, are passed by.
TEST_F(TListFixture, ItemsDeletedTogetherLeaveTheOthersAsTheyWere) {
  AddColumns({"Name"});
  list->SetMultiSelect(true);
  ShowForm();
  for (bool virtualWindow : {false, true}) {
    SCOPED_TRACE(virtualWindow ? "virtual" : "items in the window");
    list->SetVirtualWindow(virtualWindow);
    AddRows({"a", "b", "c", "d", "e", "f"});
    HWND h = list->Handle();
    auto at = [&](int i) { return list->Items()->Item(i); };
    TListItem *b = at(1), *c = at(2), *e = at(4), *f = at(5);
    b->SetSelected(true);
    c->SetSelected(true);
    f->SetSelected(true);
    e->SetFocused(true);
    std::vector<String> deleted;
    list->OnDeletion = [&](TObject*, TListItem* item) { deleted.push_back(item->Caption()); };
    list->Items()->DeleteItems({at(0), c, at(3), c, nullptr});
    list->OnDeletion = nullptr;
    EXPECT_EQ(deleted, Strings({"a", "c", "d"}));
    EXPECT_EQ(Captions(h), Strings({"b", "e", "f"}));
    EXPECT_EQ(SendMessageA(h, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(list->SelCount(), 2);
    EXPECT_TRUE(b->Selected());
    EXPECT_FALSE(e->Selected());
    EXPECT_TRUE(f->Selected());
    EXPECT_EQ(list->ItemFocused(), e);
    EXPECT_EQ(f->Index(), 2);
    SaveScreenshot(form->Handle(), virtualWindow ? "virtual" : "items");
    list->Items()->Clear();
  }
}

// OnSelectItem tells of each change of the selection once, however it was
// made: a virtual window under Wine selects a range with Shift (a typed
// letter, an arrow, a click) without telling of every item, tells of the
// focus with the new selection already in the old state, and clears every
// item at once.
TEST_F(TListFixture, OnSelectItemFollowsEveryChangeOfAVirtualWindow) {
  AddColumns({"Name"}, 200);
  AddRows({"ant", "bee", "cat", "dog"});
  list->SetMultiSelect(true);
  list->SetVirtualWindow(true);
  std::set<String> told;
  std::vector<String> again;
  list->OnSelectItem = [&](TObject*, TListItem* it, bool on) {
    if (on ? !told.insert(it->Caption()).second : told.erase(it->Caption()) == 0)
      again.push_back((on ? "+" : "-") + it->Caption());
  };
  ShowForm();
  HWND h = list->Handle();
  auto row = [&](int i) {
    TRect r = list->Items()->Item(i)->DisplayRect(drLabel);
    return POINT{r.left + 5, (r.top + r.bottom) / 2};
  };
  auto shiftClick = [&](POINT at) {
    return Gesture(h, {{TGestureStep::KeyDown, {}, VK_SHIFT},
                       {TGestureStep::Move, at},
                       {TGestureStep::ButtonDown, at},
                       {TGestureStep::ButtonUp, at},
                       {TGestureStep::KeyUp, {}, VK_SHIFT}});
  };
  struct Step {
    const char* what;
    std::function<::testing::AssertionResult()> act;
    std::set<String> selected;
  } steps[] = {
      {"a click below the rows", [&] { return Click(h, POINT{150, 150}); }, {}},
      {"\"C\" typed", [&] { return TypeInto(h, "C"); }, {"cat"}},
      {"Shift+Up", [&] { return KeyChord({VK_SHIFT, VK_UP}); }, {"bee", "cat"}},
      {"a click on a row", [&] { return Click(h, row(3)); }, {"dog"}},
      {"a click with Shift", [&] { return shiftClick(row(0)); }, {"ant", "bee", "cat", "dog"}},
      {"ClearSelection",
       [&] {
         list->ClearSelection();
         return ::testing::AssertionSuccess();
       },
       {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_TRUE(s.act());
    std::set<String> window;
    for (TListItem* it = list->Selected(); it; it = list->GetNextItem(it, sdAll, {isSelected}))
      window.insert(it->Caption());
    EXPECT_EQ(window, s.selected);
    WaitUntil([&] { return told == s.selected; }, 2000);
    EXPECT_EQ(told, s.selected);
    EXPECT_EQ(again, std::vector<String>());
  }
  SaveScreenshot(form->Handle());
}

// A letter typed into a virtual window chooses the row it finds alone, a
// capital (Shift held) as well: the window took a capital for a range
// from its selection mark to the row found.
TEST_F(TListFixture, ALetterTypedChoosesTheRowItFindsAlone) {
  AddColumns({"Name"}, 200);
  AddRows({"ant", "bee", "cat", "dog", "eel"});
  list->SetMultiSelect(true);
  list->SetVirtualWindow(true);
  std::set<String> told;
  list->OnSelectItem = [&](TObject*, TListItem* it, bool on) {
    if (on)
      told.insert(it->Caption());
    else
      told.erase(it->Caption());
  };
  ShowForm();
  HWND h = list->Handle();
  auto row = [&](int i) {
    TRect r = list->Items()->Item(i)->DisplayRect(drLabel);
    return POINT{r.left + 5, (r.top + r.bottom) / 2};
  };
  uint64_t lastTyped = 0;
  for (const char* typed : {"d", "D"}) {
    SCOPED_TRACE(typed);
    // bee and cat selected, from bee (the selection mark) to cat.
    ASSERT_TRUE(Click(h, row(1)));
    ASSERT_TRUE(Gesture(h, {{TGestureStep::KeyDown, {}, VK_SHIFT},
                            {TGestureStep::Move, row(2)},
                            {TGestureStep::ButtonDown, row(2)},
                            {TGestureStep::ButtonUp, row(2)},
                            {TGestureStep::KeyUp, {}, VK_SHIFT}}));
    ASSERT_TRUE(WaitUntil([&] { return told == std::set<String>{"bee", "cat"}; }, 2000));
    // A pause that ends the window's search of the last letter.
    if (lastTyped) WaitUntil([&] { return GetTickCount64() > lastTyped + 700; }, 2000);
    ASSERT_TRUE(TypeInto(h, typed));
    lastTyped = GetTickCount64();
    TListItem* dog = list->Items()->Item(3);
    ASSERT_TRUE(WaitUntil([&] { return list->ItemFocused() == dog; }, 2000));
    std::set<String> window;
    for (TListItem* it = list->Selected(); it; it = list->GetNextItem(it, sdAll, {isSelected}))
      window.insert(it->Caption());
    EXPECT_EQ(window, std::set<String>{"dog"});
    EXPECT_TRUE(WaitUntil([&] { return told == std::set<String>{"dog"}; }, 2000));
    EXPECT_EQ(told, std::set<String>{"dog"});
  }
  SaveScreenshot(form->Handle());
  list->OnSelectItem = nullptr;
}

// With many rows selected a virtual window's input that chooses one row has
// them deselected first in one go: each input leaves the selection, focus
// and what was told as the window does on its own, whatever the rows were.
TEST_F(TListFixture, InputWithManyRowsSelectedEndsAsTheWindowEndsIt) {
  AddColumns({"Name"}, 200);
  const char* first[] = {"ant", "bee", "cat", "dog", "eel"};
  list->Items()->BeginUpdate();
  for (int i = 0; i < 60; ++i) list->Items()->Add()->SetCaption(Format("%s %02d", first[i % 5], i));
  list->Items()->EndUpdate();
  list->SetMultiSelect(true);
  list->SetVirtualWindow(true);
  std::set<int> told;
  list->OnSelectItem = [&](TObject*, TListItem* it, bool on) {
    if (on)
      told.insert(it->Index());
    else
      told.erase(it->Index());
  };
  ShowForm();
  HWND h = list->Handle();
  auto row = [&](int i) {
    TRect r = list->Items()->Item(i)->DisplayRect(drLabel);
    return POINT{r.left + 5, (r.top + r.bottom) / 2};
  };
  auto withKey = [&](WORD key, std::function<::testing::AssertionResult()> act) {
    return [key, act, h] {
      if (!FocusWindow(h)) return ::testing::AssertionFailure() << "no focus";
      INPUT in{};
      in.type = INPUT_KEYBOARD;
      in.ki.wVk = key;
      SendInput(1, &in, sizeof(in));
      ::testing::AssertionResult r = act();
      in.ki.dwFlags = KEYEVENTF_KEYUP;
      SendInput(1, &in, sizeof(in));
      WaitInputProcessed();
      return r;
    };
  };
  auto keys = [&](std::initializer_list<WORD> chord) {
    return [chord, h] {
      if (!FocusWindow(h)) return ::testing::AssertionFailure() << "no focus";
      return KeyChord(chord);
    };
  };
  // Letters typed within a moment of each other make one search: a person
  // starting anew pauses first.
  auto typeAnew = [&](const char* text) {
    return [text, h] {
      PumpFor(1000);
      return TypeInto(h, text);
    };
  };
  struct TCase {
    const char* what;
    int focus;  // every row selected, this one focused; -1: rows 10 to 30
    std::function<::testing::AssertionResult()> act;
  } cases[] = {
      {"Up", 5, keys({VK_UP})},
      {"Down on the last row", 59, keys({VK_DOWN})},
      {"Home", 20, keys({VK_HOME})},
      {"End on the last row", 59, keys({VK_END})},
      {"PageDown", 2, keys({VK_NEXT})},
      {"PageUp on the first row", 0, keys({VK_PRIOR})},
      {"Ctrl+Down", 5, keys({VK_CONTROL, VK_DOWN})},
      {"Shift+Home", 20, keys({VK_SHIFT, VK_HOME})},
      {"a letter another row begins with", 3, typeAnew("c")},
      {"a letter no row begins with", 3, typeAnew("z")},
      {"the focused row's letter", 3, typeAnew("d")},
      {"a click on a selected row", 3, [&] { return Click(h, row(6)); }},
      {"a click on a row not selected", -1, [&] { return Click(h, row(4)); }},
      {"a click below the rows", -1, [&] { return Click(h, POINT{150, 340}); }},
      {"a right click on a selected row", 3, [&] { return RightClick(h, row(6)); }},
      {"a right click on a row not selected", -1, [&] { return RightClick(h, row(2)); }},
      {"a click with Ctrl", 3, withKey(VK_CONTROL, [&] { return Click(h, row(7)); })},
      {"a click with Shift", -1, withKey(VK_SHIFT, [&] { return Click(h, row(2)); })},
  };
  struct TOutcome {
    std::set<int> selected;
    int focus;
    bool operator==(const TOutcome&) const = default;
  };
  auto run = [&](const TCase& c) {
    list->ClearSelection();
    if (c.focus >= 0) {
      list->SelectAll();
      list->Items()->Item(c.focus)->SetFocused(true);
      SendMessageA(h, LVM_SETSELECTIONMARK, 0, c.focus);
    } else {
      for (int i = 10; i <= 30; ++i) list->Items()->Item(i)->SetSelected(true);
      list->Items()->Item(10)->SetFocused(true);
      SendMessageA(h, LVM_SETSELECTIONMARK, 0, 10);
    }
    list->Items()->Item(0)->MakeVisible(false);
    PumpFor(30);
    EXPECT_TRUE(c.act());
    // A right press opens no menu here; its release may wait a moment.
    PumpFor(50);
    TOutcome o{{}, list->ItemFocused() ? list->ItemFocused()->Index() : -1};
    for (TListItem* it = list->Selected(); it; it = list->GetNextItem(it, sdAll, {isSelected})) o.selected.insert(it->Index());
    EXPECT_EQ(told, o.selected);
    return o;
  };
  const int saved = TCustomListView::DeselectFirstFrom;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TCustomListView::DeselectFirstFrom = 1 << 30;
    TOutcome own = run(c);
    TCustomListView::DeselectFirstFrom = 2;
    TOutcome first = run(c);
    EXPECT_EQ(first.selected, own.selected);
    EXPECT_EQ(first.focus, own.focus);
  }
  TCustomListView::DeselectFirstFrom = saved;
  SaveScreenshot(form->Handle());
}

// Items made on another thread join the list at its end in one go, on a
// plain and on a virtual window: OnInsert once each, a sorted list sorted
// once, the selection kept with its item; a maker of another list and an
// order that is no permutation are refused.
TEST_F(TListFixture, ItemsMadeAwayFromTheListJoinItAtItsEnd) {
  AddColumns({"Name", "Size"});
  for (bool isVirtual : {false, true}) {
    SCOPED_TRACE(isVirtual ? "virtual" : "plain");
    list->SetSortType(stNone);
    list->Items()->Clear();
    list->SetVirtualWindow(isVirtual);
    list->SetMultiSelect(true);
    AddRows({"m,5"});
    list->Items()->Item(0)->SetSelected(true);
    HWND h = list->Handle();
    int inserted = 0;
    list->OnInsert = [&](TObject*, TListItem*) { ++inserted; };
    TListItemMaker made(list->Items());
    std::thread([&] {
      for (const char* c : {"c", "a", "b"}) made.Add(c, {String(c) + "1"}, 0, nullptr);
      made.Reorder({1, 2, 0});
    }).join();
    EXPECT_THROW(made.Reorder({0, 0, 1}), EListError);
    EXPECT_EQ(made.Item(0)->Caption(), "a");
    list->Items()->AddMade(made);
    EXPECT_EQ(made.Count(), 0u);
    EXPECT_EQ(inserted, 3);
    EXPECT_EQ(Captions(h), Strings({"m", "a", "b", "c"}));
    EXPECT_EQ(CellText(h, 3, 1), "c1");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list->Items()->Item(i)->Index(), i);
    EXPECT_EQ(list->Selected(), list->Items()->Item(0));
    // A sorted list sorts the new items in.
    list->SetSortType(stText);
    TListItemMaker more(list->Items());
    more.Add("aa", {}, 0, nullptr);
    list->Items()->AddMade(more);
    EXPECT_EQ(Captions(h), Strings({"a", "aa", "b", "c", "m"}));
    EXPECT_EQ(list->Selected()->Caption(), "m");
    auto* other = new TListView(form);
    TListItemMaker foreign(other->Items());
    foreign.Add("x", {}, 0, nullptr);
    EXPECT_THROW(list->Items()->AddMade(foreign), EListError);
    EXPECT_EQ(list->Items()->Count(), 5);
    list->OnInsert = nullptr;
  }
}

TEST_F(TListFixture, ColumnClickNamesTheColumn) {
  AddColumns({"Name", "Size", "Date"}, 100);
  AddRows({"a,1,x"});
  std::vector<int> clicked;
  list->OnColumnClick = [&](TObject*, TListColumn* c) { clicked.push_back(c->Index()); };
  ShowForm();
  HWND header = list->HeaderHandle();
  RECT r;
  SendMessageA(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  ASSERT_TRUE(Click(header, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
  ASSERT_TRUE(WaitFor([&] { return !clicked.empty(); }, 2000));
  EXPECT_EQ(clicked, std::vector<int>{1});
}

TEST_F(TListFixture, LabelEditingAcceptedChangedAndRefused) {
  AddColumns({"Name"}, 200);
  AddRows({"first", "second"});
  std::vector<String> edited;
  bool allow = true;
  list->OnEditing = [&](TObject*, TListItem*, bool& a) { a = allow; };
  list->OnEdited = [&](TObject*, TListItem*, String& s) {
    edited.push_back(s);
    s = UpperCase(s);
  };
  ShowForm();
  TListItem* item = list->Items()->Item(0);
  // Accepted: the handler's text becomes the caption.
  ASSERT_TRUE(item->EditCaption());
  EXPECT_TRUE(list->IsEditing());
  HWND edit = reinterpret_cast<HWND>(SendMessageA(list->Handle(), LVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  SetWindowTextA(edit, "renamed");
  ASSERT_TRUE(KeyChord({VK_RETURN}));
  ASSERT_TRUE(WaitFor([&] { return !list->IsEditing(); }, 2000));
  EXPECT_EQ(edited, Strings({"renamed"}));
  EXPECT_EQ(item->Caption(), "RENAMED");
  EXPECT_EQ(CellText(list->Handle(), 0, 0), "RENAMED");
  // Escape cancels: no OnEdited, the caption stays.
  ASSERT_TRUE(item->EditCaption());
  edit = reinterpret_cast<HWND>(SendMessageA(list->Handle(), LVM_GETEDITCONTROL, 0, 0));
  SetWindowTextA(edit, "dropped");
  ASSERT_TRUE(KeyChord({VK_ESCAPE}));
  ASSERT_TRUE(WaitFor([&] { return !list->IsEditing(); }, 2000));
  EXPECT_EQ(edited.size(), 1u);
  EXPECT_EQ(item->Caption(), "RENAMED");
  // Refused by OnEditing, and by ReadOnly: no editor opens.
  allow = false;
  EXPECT_FALSE(list->Items()->Item(1)->EditCaption());
  EXPECT_FALSE(list->IsEditing());
  allow = true;
  list->SetReadOnly(true);
  EXPECT_FALSE(list->Items()->Item(1)->EditCaption());
  EXPECT_EQ(list->Items()->Item(1)->Caption(), "second");
}

TEST(ListView, OnDeletionOnceForEachItemOnDeleteClearAndDestruction) {
  auto* form = new TViewsForm(Application);
  TListView* list = form->List;
  std::vector<String> gone;
  int inserted = 0;
  list->OnDeletion = [&](TObject*, TListItem* it) { gone.push_back(it->Caption()); };
  list->OnInsert = [&](TObject*, TListItem*) { ++inserted; };
  for (const char* c : {"a", "b", "c", "d", "e"}) list->Items()->Add()->SetCaption(c);
  EXPECT_EQ(inserted, 5);
  list->Handle();
  list->Items()->Delete(1);
  EXPECT_EQ(gone, Strings({"b"}));
  // A deletion asked of the window directly goes through the items too.
  SendMessageA(list->Handle(), LVM_DELETEITEM, 0, 0);
  EXPECT_EQ(gone, Strings({"b", "a"}));
  EXPECT_EQ(list->Items()->Count(), 3);
  EXPECT_EQ(Captions(list->Handle()), Strings({"c", "d", "e"}));
  list->Items()->Clear();
  EXPECT_EQ(gone, Strings({"b", "a", "c", "d", "e"}));
  EXPECT_EQ(SendMessageA(list->Handle(), LVM_GETITEMCOUNT, 0, 0), 0);
  gone.clear();
  for (const char* c : {"x", "y"}) list->Items()->Add()->SetCaption(c);
  list->RecreateWnd();  // not a deletion
  EXPECT_TRUE(gone.empty());
  list->Free();
  EXPECT_EQ(gone, Strings({"x", "y"}));
  form->Free();
}

TEST_F(TListFixture, ItemsSelectionAndWidthsSurviveRecreateWnd) {
  AddColumns({"Name", "Size"}, 100);
  AddRows({"a,1", "b,2", "c,3"});
  list->SetSmallImages(form->Images);
  list->Items()->Item(2)->SetImageIndex(1);
  list->Items()->Item(1)->SetCut(true);
  list->Items()->Item(0)->SetOverlayIndex(0);
  ShowForm();
  list->SetMultiSelect(true);  // a new window
  list->Items()->Item(0)->SetSelected(true);
  list->Items()->Item(2)->SetSelected(true);
  list->Items()->Item(2)->SetFocused(true);
  // The user drags the first column wider.
  SendMessageA(list->Handle(), LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(160, 0));
  HWND before = list->Handle();
  list->SetReadOnly(true);  // another style bit: the window is made again
  HWND h = list->Handle();
  EXPECT_NE(h, before);
  EXPECT_FALSE(GetWindowLongA(h, GWL_STYLE) & LVS_EDITLABELS);
  EXPECT_EQ(Captions(h), Strings({"a", "b", "c"}));
  EXPECT_EQ(CellText(h, 1, 1), "2");
  EXPECT_EQ(ItemImage(h, 2), 1);
  EXPECT_EQ(list->SelCount(), 2);
  EXPECT_TRUE(list->Items()->Item(0)->Selected());
  EXPECT_FALSE(list->Items()->Item(1)->Selected());
  EXPECT_EQ(list->ItemFocused(), list->Items()->Item(2));
  EXPECT_TRUE(list->Items()->Item(1)->Cut());
  EXPECT_EQ(SendMessageA(h, LVM_GETITEMSTATE, 0, LVIS_OVERLAYMASK), static_cast<LRESULT>(INDEXTOOVERLAYMASK(1)));
  EXPECT_EQ(list->Columns()->Items(0)->Width(), 160);
  EXPECT_EQ(SendMessageA(h, LVM_GETCOLUMNWIDTH, 0, 0), 160);
  // The view style changes on the same window, and the widths come back with the report.
  for (TViewStyle v : {vsIcon, vsSmallIcon, vsList, vsReport}) {
    list->SetViewStyle(v);
    static const DWORD bits[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    EXPECT_EQ(GetWindowLongA(h, GWL_STYLE) & LVS_TYPEMASK, static_cast<LONG>(bits[v]));
  }
  EXPECT_EQ(list->Handle(), h);
  EXPECT_EQ(SendMessageA(h, LVM_GETCOLUMNWIDTH, 0, 0), 160);
}

TEST_F(TListFixture, ColorAndImageListsReachTheWindow) {
  AddColumns({"Name"}, 120);
  AddRows({"a"});
  list->SetColor(clYellow);
  HWND h = list->Handle();
  EXPECT_EQ(static_cast<COLORREF>(SendMessageA(h, LVM_GETBKCOLOR, 0, 0)), RGB(255, 255, 0));
  EXPECT_EQ(static_cast<COLORREF>(SendMessageA(h, LVM_GETTEXTBKCOLOR, 0, 0)), RGB(255, 255, 0));
  list->SetSmallImages(form->Images);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageA(h, LVM_GETIMAGELIST, LVSIL_SMALL, 0)), form->Images->Handle());
  EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & LVS_SHAREIMAGELISTS);
  // A new handle of the image list reaches the window through the change link.
  TImageList* other = MakeColorImages(form);
  HIMAGELIST copy = ImageList_Duplicate(other->Handle());
  form->Images->SetHandle(copy);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageA(h, LVM_GETIMAGELIST, LVSIL_SMALL, 0)), copy);
  // Freeing the image list takes it from the list, which destroyed nothing of it.
  form->Images->Free();
  EXPECT_EQ(list->SmallImages(), nullptr);
  EXPECT_EQ(SendMessageA(h, LVM_GETIMAGELIST, LVSIL_SMALL, 0), 0);
  ShowForm();
  TDibSurface s = CaptureClient(h);
  EXPECT_GT(CountColor(s, RGB(255, 255, 0)), s.Width() * s.Height() / 2);
}

TEST_F(TListFixture, AutoSizeColumnsShareTheFreeWidth) {
  AddColumns({"Name", "Size"}, 100);
  list->Columns()->Items(0)->SetAutoSize(true);
  ShowForm();
  RECT r;
  GetClientRect(list->Handle(), &r);
  EXPECT_EQ(list->Columns()->Items(0)->Width(), r.right - 100);
  list->SetWidth(300);
  PumpFor(20);
  GetClientRect(list->Handle(), &r);
  EXPECT_EQ(list->Columns()->Items(0)->Width(), r.right - 100);
}

namespace {

// The LVN_GETDISPINFO requests a list window sends its parent.
struct TRequestCount {
  TRequestCount(HWND parent, HWND list) : parent_(parent) {
    list_ = list;
    count_ = 0;
    old_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
  }
  ~TRequestCount() { SetWindowLongPtrA(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old_)); }
  int Take() { return std::exchange(count_, 0); }

 private:
  static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* nm = reinterpret_cast<NMHDR*>(lp);
    if (msg == WM_NOTIFY && nm->hwndFrom == list_ && nm->code == LVN_GETDISPINFOA) ++count_;
    return CallWindowProcA(old_, wnd, msg, wp, lp);
  }
  HWND parent_;
  static inline HWND list_;
  static inline int count_;
  static inline WNDPROC old_;
};

TRect ItemBounds(HWND list, int item) {
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageA(list, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r));
  return TRect(r);
}

}  // namespace

// A virtual window of many rows takes each view and each new fill asking
// the parent for a few rows only (Wine's list view asks for every row's
// label in the list and small icon views, and places every row of the icon
// views, each invalidated), and shows them as a plain window of the same
// rows does: the rows as wide as the widest label, in the same places. Its
// selection, focus and selection mark stay, and nothing is told of them.
// Rows a new fill adds in a view are laid out (they were all put in the
// first place), and the widest label of the new rows sizes them.
TEST_F(TListFixture, AVirtualWindowTakesEachViewAskingForAFewRows) {
  form->SetBounds(40, 40, 840, 420);
  form->Tree->SetVisible(false);
  auto* plain = new TListView(form);
  plain->SetParent(form);
  plain->SetBounds(420, 8, 400, 360);
  plain->SetViewStyle(vsReport);
  auto fill = [](TListView* l, int rows, int wide, const char* wideCaption) {
    l->Items()->BeginUpdate();
    l->Items()->Clear();
    for (int i = 0; i < rows; ++i)
      l->Items()->Add()->SetCaption(i == wide ? String(wideCaption) : Format("row %04d", i));
    l->Items()->EndUpdate();
  };
  for (TListView* l : {list, plain}) {
    l->SetMultiSelect(true);
    l->SetSmallImages(form->Images);
    l->SetLargeImages(form->Images);
    TListColumn* c = l->Columns()->Add();
    c->SetCaption("Name");
    c->SetWidth(150);
    fill(l, 1500, 700, "the row with a caption wider than the others");
  }
  list->SetVirtualWindow(true);
  ShowForm();
  HWND h = list->Handle(), p = plain->Handle();
  std::vector<String> told;
  list->OnSelectItem = [&](TObject*, TListItem* it, bool on) { told.push_back((on ? "+" : "-") + it->Caption()); };
  TListItem* third = list->Items()->Item(3);
  TListItem* distant = list->Items()->Item(1400);
  third->SetSelected(true);
  distant->SetSelected(true);
  distant->SetFocused(true);
  SendMessageA(h, LVM_SETSELECTIONMARK, 0, 3);
  told.clear();
  TRequestCount requests(form->Handle(), h);
  const int samples[] = {0, 1, 2, 699, 700, 701, 1400, 1499};
  auto sameAsPlain = [&](const char* what) {
    for (int i : samples) EXPECT_EQ(ItemBounds(h, i), ItemBounds(p, i)) << what << ", row " << i;
  };
  for (TViewStyle v : {vsList, vsSmallIcon, vsIcon, vsReport, vsSmallIcon}) {
    SCOPED_TRACE(v);
    plain->SetViewStyle(v);
    requests.Take();
    list->SetViewStyle(v);
    EXPECT_LT(requests.Take(), 50);
    static const DWORD bits[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(h, GWL_STYLE)) & LVS_TYPEMASK, bits[v]);
    sameAsPlain("view");
    EXPECT_EQ(list->SelCount(), 2);
    EXPECT_TRUE(third->Selected());
    EXPECT_TRUE(distant->Selected());
    EXPECT_EQ(list->ItemFocused(), distant);
    EXPECT_EQ(SendMessageA(h, LVM_GETSELECTIONMARK, 0, 0), 3);
    EXPECT_EQ(told, std::vector<String>());
    PumpFor(30);
    SaveScreenshot(form->Handle(), Format("view%d", static_cast<int>(v)));
  }
  // Every row selected stays so, through a view that lays the rows out.
  list->SelectAll();
  told.clear();
  list->SetViewStyle(vsList);
  EXPECT_EQ(list->SelCount(), 1500);
  EXPECT_EQ(list->ItemFocused(), distant);
  EXPECT_EQ(told, std::vector<String>());
  // New fills in each view but the report: the rows stand apart, the new
  // widest label fits its row.
  const char* const wider = "a new row whose caption is wider still than the one before";
  for (TViewStyle v : {vsList, vsSmallIcon, vsIcon}) {
    SCOPED_TRACE(v);
    list->SetViewStyle(v);
    requests.Take();
    fill(list, 1200, 900, wider);
    EXPECT_LT(requests.Take(), 50);
    std::set<std::pair<int, int>> places;
    for (int i = 0; i < 60; ++i) places.insert({ItemBounds(h, i).left, ItemBounds(h, i).top});
    EXPECT_EQ(places.size(), 60u);
    if (v != vsIcon) {
      RECT label{};
      label.left = LVIR_LABEL;
      SendMessageA(h, LVM_GETITEMRECT, 900, reinterpret_cast<LPARAM>(&label));
      EXPECT_GE(label.right - label.left, SendMessageA(h, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(wider)));
    }
    PumpFor(30);
    SaveScreenshot(form->Handle(), Format("refilled%d", static_cast<int>(v)));
  }
  list->OnSelectItem = nullptr;
}

// A virtual window paints a large part in bands, the messages that wait
// handled between them, until all is painted; one paint paints all while
// nothing waits, and so does a paint the caller waits for (UpdateWindow).
TEST_F(TListFixture, AVirtualWindowPaintsALargePartInBands) {
  AddColumns({"Name", "Size"}, 150);
  list->Items()->BeginUpdate();
  for (int i = 0; i < 500; ++i) {
    TListItem* it = list->Items()->Add();
    it->SetCaption(Format("row %03d", i));
    it->SubItems()->Add(IntToStr(i));
  }
  list->Items()->EndUpdate();
  list->SetVirtualWindow(true);
  ShowForm();
  HWND h = list->Handle();
  auto updateHeight = [&] {
    RECT r{};
    return GetUpdateRect(h, &r, FALSE) ? static_cast<int>(r.bottom - r.top) : 0;
  };
  RECT client{};
  GetClientRect(h, &client);
  ASSERT_TRUE(WaitFor([&] { return updateHeight() == 0; }));
  TPumpFilter paints;
  paints.OnlyWindow = h;
  paints.First = paints.Last = WM_PAINT;
  bool quit = false;
  // A message waits: the first paint leaves the rest.
  InvalidateRect(h, nullptr, TRUE);
  PostMessageA(form->Handle(), WM_NULL, 0, 0);
  ASSERT_TRUE(DispatchOneMessage(quit, paints));
  int left = updateHeight();
  EXPECT_GT(left, 0);
  EXPECT_LT(left, client.bottom - client.top);
  ASSERT_TRUE(WaitFor([&] { return updateHeight() == 0; }));
  // Nothing waits: one paint.
  ProcessQueuedMessages();
  InvalidateRect(h, nullptr, TRUE);
  ASSERT_TRUE(DispatchOneMessage(quit, paints));
  EXPECT_EQ(updateHeight(), 0);
  // The last rows shown are drawn: text (not the background) in the
  // bottom band.
  TDibSurface s = CaptureClient(h);
  int drawn = 0;
  for (int y = s.Height() * 7 / 8; y < s.Height(); ++y)
    for (int x = 0; x < s.Width() / 2; ++x) drawn += s.Pixel(x, y) != s.Pixel(s.Width() - 3, s.Height() - 3);
  EXPECT_GT(drawn, 20);
  InvalidateRect(h, nullptr, TRUE);
  UpdateWindow(h);
  EXPECT_EQ(updateHeight(), 0);
  SaveScreenshot(form->Handle());
}
