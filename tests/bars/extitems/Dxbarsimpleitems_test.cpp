// The static item, large button, spin edit, control container and progress
// item on the items fixture's toolbar and in its menu, by real input: clicks
// that run or do nothing, the hot glyph, typing, keys, held spin buttons on
// faked timers, a hosted list box, the progress bar's pixels.
#include "Itemsfixture.h"

#include <algorithm>

#include "bars/Dxbarquickcust.h"
#include "classlib/Stdctrls.h"
#include "support/Input.h"
#include "support/Pixels.h"
#include "support/Screenshot.h"
#include "support/Winwait.h"

namespace {

// A 32 x 32 glyph: a red square on a fuchsia (transparent) ground.
void RedSquare(TBitmap* b) {
  b->SetSize(32, 32);
  b->Canvas()->Brush()->SetColor(clFuchsia);
  b->Canvas()->FillRect(TRect(0, 0, 32, 32));
  b->Canvas()->Brush()->SetColor(clRed);
  b->Canvas()->FillRect(TRect(4, 4, 28, 28));
}

std::vector<TdxBarItem*> MakeSimpleItems(TItemsForm* f) {
  auto* info = new TdxBarStatic(f);
  info->SetName("StaticInfo");
  info->SetCaption("Ready");
  info->SetBorderStyle(sbsLowered);
  info->OnClick = {f, &TItemsForm::ItemClick};
  auto* click = new TdxBarStatic(f);
  click->SetName("StaticClick");
  click->SetCaption("Click me");
  click->SetAllowClick(true);
  click->SetBorderStyle(sbsEtched);
  click->OnClick = {f, &TItemsForm::ItemClick};
  auto* large = new TdxBarLargeButton(f);
  large->SetName("LargeOpen");
  large->SetCaption("&Open");
  TBitmap glyph;
  RedSquare(&glyph);
  large->SetLargeGlyph(&glyph);
  large->OnClick = {f, &TItemsForm::ItemClick};
  auto* spin = new TdxBarSpinEdit(f);
  spin->SetName("SpinCount");
  spin->SetCaption("Count");
  spin->SetWidth(80);
  spin->SetMaxValue(10);
  auto* list = new TListBox(f);
  list->SetName("ListBox1");
  list->SetBounds(0, 0, 110, 60);
  for (const char* s : {"one", "two", "three", "four"}) list->Items()->Add(s);
  auto* container = new TdxBarControlContainerItem(f);
  container->SetName("ContainerList");
  container->SetControl(list);
  auto* blocks = new TdxBarProgressItem(f);
  blocks->SetName("ProgressBlocks");
  blocks->SetCaption("Blocks");
  blocks->SetPosition(40);
  auto* smooth = new TdxBarProgressItem(f);
  smooth->SetName("ProgressSmooth");
  smooth->SetCaption("Smooth");
  smooth->SetSmooth(true);
  smooth->SetPosition(60);
  return {info, click, large, spin, container, blocks, smooth};
}

[[maybe_unused]] const TItemsFamily gSimpleItems("simple items", 0, MakeSimpleItems);

TdxBarSpinEdit* Spin(TItemsForm* f) { return dynamic_cast<TdxBarSpinEdit*>(f->Item("SpinCount")); }
TdxBarSpinEditControl* SpinControl(TItemsForm* f) {
  return dynamic_cast<TdxBarSpinEditControl*>(f->ToolbarControl("SpinCount"));
}
TListBox* List(TItemsForm* f) { return dynamic_cast<TListBox*>(f->FindComponent("ListBox1")); }

// Focuses the spin edit on the toolbar with a click on its field.
::testing::AssertionResult EditSpin(TItemsForm* f) {
  TdxBarSpinEditControl* c = SpinControl(f);
  if (!c) return ::testing::AssertionFailure() << "no spin control";
  if (auto r = Click(c->Parent()->Handle(), [&] {
        TRect ir = c->Parent()->GetItemRect(c);
        return POINT{ir.left + 15, (ir.top + ir.bottom) / 2};
      }());
      !r)
    return r;
  if (!WaitUntil([&] { return c->Focused() && GetFocus() == c->Window(); }, 3000))
    return ::testing::AssertionFailure() << "the spin edit took no focus";
  return ::testing::AssertionSuccess();
}

String FieldText(TdxBarSpinEditControl* c) { return dxBarGetWindowText(c->Window()); }

// The screen point of a spin button's centre.
POINT SpinButton(TdxBarSpinEditControl* c, TdxBarSpinEditButton b) {
  TRect r = b == sbUp ? c->Buttons().Up : c->Buttons().Down;
  return ClientPoint(c->Parent()->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace

// ---------------------------------------------------------------- the whole form

TEST(BarsSimpleItems, EachItemOnTheToolbarAndInTheOpenMenu) {
  TShownItemsForm s;
  TItemsForm* f = s.Form;
  for (const char* name : {"StaticInfo", "StaticClick", "LargeOpen", "SpinCount", "ContainerList", "ProgressBlocks",
                           "ProgressSmooth"}) {
    SCOPED_TRACE(name);
    TdxBarItemControl* c = f->ToolbarControl(name);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->ItemLink()->ItemRect().Empty());
  }
  // The list box sits in the toolbar at its link.
  TListBox* list = List(f);
  ASSERT_TRUE(list->HandleAllocated());
  EXPECT_TRUE(IsWindowVisible(list->Handle()));
  EXPECT_TRUE(IsChild(f->Toolbar->Control()->Handle(), list->Handle()));
  EXPECT_EQ(TItemsForm::ScreenRect(f->ToolbarControl("ContainerList")).Width(), 110);
  SaveScreenshot(f->Handle(), "toolbar");

  TdxBarSubMenuControl* menu = s.OpenMenu();
  ASSERT_NE(menu, nullptr);
  for (const char* name : {"StaticInfo", "LargeOpen", "SpinCount", "ContainerList", "ProgressBlocks"})
    EXPECT_NE(f->MenuControl(name), nullptr) << name;
  // The one place moved to the link placed last: the menu's.
  EXPECT_TRUE(WaitUntil([&] { return IsChild(menu->Handle(), list->Handle()); }, 2000));
  SaveScreenshot(menu->Handle(), "menu");
  ASSERT_TRUE(s.CloseMenu());
  // Back on the toolbar with its entries.
  EXPECT_TRUE(WaitUntil([&] { return IsChild(f->Toolbar->Control()->Handle(), list->Handle()) && IsWindowVisible(list->Handle()); }, 2000));
  EXPECT_EQ(list->Items()->Count(), 4);
  // The menu's wider row did not widen it.
  EXPECT_EQ(list->Width(), 110);
  EXPECT_EQ(TItemsForm::ScreenRect(f->ToolbarControl("ContainerList")).Width(), 110);
}

// ---------------------------------------------------------------- static

TEST(BarsSimpleItems, AStaticRunsOnlyWithAllowClick) {
  TShownItemsForm s;
  TItemsForm* f = s.Form;
  ASSERT_TRUE(Click(f->Toolbar->Control()->Handle(), [&] {
    TdxBarItemControl* c = f->ToolbarControl("StaticInfo");
    TRect r = c->Parent()->GetItemRect(c);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }()));
  WaitInputProcessed();
  EXPECT_TRUE(f->Clicked.empty());
  ASSERT_TRUE(Click(f->Toolbar->Control()->Handle(), [&] {
    TdxBarItemControl* c = f->ToolbarControl("StaticClick");
    TRect r = c->Parent()->GetItemRect(c);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }()));
  EXPECT_TRUE(WaitUntil([&] { return f->Clicked.size() == 1; }, 2000));

  // In the menu: the plain static leaves it open, the clickable one runs
  // and closes it.
  ASSERT_NE(s.OpenMenu(), nullptr);
  ASSERT_TRUE(MoveTo(TItemsForm::At(f->MenuControl("StaticInfo"))));
  ASSERT_TRUE(MouseDown());
  ASSERT_TRUE(MouseUp());
  WaitInputProcessed();
  EXPECT_NE(f->Menu(), nullptr);
  EXPECT_EQ(f->Clicked.size(), 1u);
  ASSERT_TRUE(MoveTo(TItemsForm::At(f->MenuControl("StaticClick"))));
  ASSERT_TRUE(MouseDown());
  ASSERT_TRUE(MouseUp());
  EXPECT_TRUE(WaitUntil([&] { return f->Menu() == nullptr; }, 2000));
  ASSERT_EQ(f->Clicked.size(), 2u);
  EXPECT_EQ(f->Clicked[1], "StaticClick");
}

// ---------------------------------------------------------------- large button

TEST(BarsSimpleItems, TheLargeButtonIsInColourOnlyWhenHot) {
  TShownItemsForm s;
  TItemsForm* f = s.Form;
  TdxBarItemControl* c = f->ToolbarControl("LargeOpen");
  ASSERT_NE(c, nullptr);
  TRect r = TItemsForm::ScreenRect(c);
  // 32 + 6 high and a caption below; grey while the mouse is elsewhere.
  EXPECT_GE(r.Height(), 38 + 10);
  TDibSurface cold = CaptureScreen(r);
  EXPECT_EQ(CountColor(cold, RGB(255, 0, 0), 10), 0);
  EXPECT_GT(CountColor(cold, RGB(85, 85, 85), 10), 24 * 24 / 2);
  ASSERT_TRUE(MoveTo(TItemsForm::At(c)));
  ASSERT_TRUE(WaitUntil([&] { return c->GetIsSelected(); }, 2000));
  ProcessQueuedMessages();
  SaveScreenshot(f->Handle(), "hot");
  TDibSurface hot = CaptureScreen(r);
  EXPECT_GT(CountColor(hot, RGB(255, 0, 0), 10), 24 * 24 / 2);
  ASSERT_TRUE(Click(c->Parent()->Handle(), [&] {
    TRect ir = c->Parent()->GetItemRect(c);
    return POINT{(ir.left + ir.right) / 2, (ir.top + ir.bottom) / 2};
  }()));
  EXPECT_TRUE(WaitUntil([&] { return f->Clicked.size() == 1; }, 2000));
}

// ---------------------------------------------------------------- spin edit

TEST(BarsSimpleItems, TypingIntoTheSpinEdit) {
  TShownItemsForm s;
  TItemsForm* f = s.Form;
  TdxBarSpinEdit* spin = Spin(f);
  TdxBarSpinEditControl* c = SpinControl(f);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->Buttons().Shown);
  ASSERT_TRUE(EditSpin(f));
  // Letters and the minus are dropped (the range starts at 0); 25 is
  // clamped to 10 when committed.
  ASSERT_TRUE(TypeText("a2-5b"));
  EXPECT_TRUE(WaitUntil([&] { return FieldText(c) == "25"; }, 2000)) << FieldText(c);
  SaveScreenshot(f->Handle(), "edited");
  ASSERT_TRUE(KeyChord({VK_RETURN}));
  EXPECT_TRUE(WaitUntil([&] { return spin->Text() == "10"; }, 2000)) << spin->Text();
  // Down steps the field while it is edited.
  ASSERT_TRUE(EditSpin(f));
  ASSERT_TRUE(KeyChord({VK_DOWN}));
  ASSERT_TRUE(KeyChord({VK_DOWN}));
  EXPECT_TRUE(WaitUntil([&] { return FieldText(c) == "8"; }, 2000)) << FieldText(c);
  ASSERT_TRUE(KeyChord({VK_UP}));
  EXPECT_TRUE(WaitUntil([&] { return FieldText(c) == "9"; }, 2000)) << FieldText(c);
  EXPECT_EQ(c->ActiveButton(), sbNone);
  ASSERT_TRUE(KeyChord({VK_RETURN}));
  EXPECT_TRUE(WaitUntil([&] { return spin->Text() == "9"; }, 2000));

  // Pasted text goes in; it is judged when committed: "7" stays, "x" gives
  // the committed value back.
  for (const char* pasted : {"7", "x"}) {
    SCOPED_TRACE(pasted);
    ASSERT_TRUE(OpenClipboard(f->Handle()));
    EmptyClipboard();
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 8);
    strcpy(static_cast<char*>(GlobalLock(g)), pasted);
    GlobalUnlock(g);
    SetClipboardData(CF_TEXT, g);
    CloseClipboard();
    ASSERT_TRUE(EditSpin(f));
    SendMessageA(c->Window(), EM_SETSEL, 0, -1);
    ASSERT_TRUE(KeyChord({VK_CONTROL, 'V'}));
    EXPECT_TRUE(WaitUntil([&] { return FieldText(c) == pasted; }, 2000)) << FieldText(c);
    ASSERT_TRUE(KeyChord({VK_TAB}));
    WaitInputProcessed();
    EXPECT_EQ(spin->Text(), "7");
    if (c->Focused()) {
      EXPECT_EQ(FieldText(c), "7");
    }
    ASSERT_TRUE(KeyChord({VK_ESCAPE}));
  }
}

TEST(BarsSimpleItems, AHeldSpinButtonStepsAtOnceThenOnItsTimers) {
  TShownItemsForm s;
  TItemsForm* f = s.Form;
  TdxBarSpinEdit* spin = Spin(f);
  TdxBarSpinEditControl* c = SpinControl(f);
  ASSERT_NE(c, nullptr);
  spin->SetText("2");
  ProcessQueuedMessages();
  // The repeat's timers are faked from here on (the hooks stay real).
  TScopedBarSystem sys;
  TFakeBarSystem& fake = sys.System;
  UINT first = dxBarSpinFirstRepeat(GetDoubleClickTime());
  ASSERT_TRUE(MoveTo(SpinButton(c, sbUp)));
  ASSERT_TRUE(MouseDown());
  EXPECT_TRUE(WaitUntil([&] { return c->Focused() && FieldText(c) == "3"; }, 2000)) << FieldText(c);
  EXPECT_EQ(c->ActiveButton(), sbUp);
  ASSERT_EQ(fake.LiveTimers(first), 1);
  ASSERT_TRUE(fake.Fire(first));
  EXPECT_EQ(FieldText(c), "4");
  EXPECT_EQ(fake.LiveTimers(first), 0);
  ASSERT_TRUE(fake.Fire(dxBarSpinRepeat));
  EXPECT_EQ(FieldText(c), "5");
  // Off the button the steps pause, back on it they go on.
  ASSERT_TRUE(MoveTo(SpinButton(c, sbDown)));
  WaitInputProcessed();
  EXPECT_FALSE(c->ButtonPressed());
  ASSERT_TRUE(fake.Fire(dxBarSpinRepeat));
  EXPECT_EQ(FieldText(c), "5");
  ASSERT_TRUE(MoveTo(SpinButton(c, sbUp)));
  WaitInputProcessed();
  EXPECT_TRUE(c->ButtonPressed());
  ASSERT_TRUE(fake.Fire(dxBarSpinRepeat));
  EXPECT_EQ(FieldText(c), "6");
  ASSERT_TRUE(MouseUp());
  WaitInputProcessed();
  EXPECT_EQ(c->ActiveButton(), sbNone);
  EXPECT_EQ(fake.LiveTimers(dxBarSpinRepeat), 0);
  EXPECT_FALSE(c->Repeating());
  // The down button once.
  ASSERT_TRUE(MoveTo(SpinButton(c, sbDown)));
  ASSERT_TRUE(MouseDown());
  ASSERT_TRUE(MouseUp());
  EXPECT_TRUE(WaitUntil([&] { return FieldText(c) == "5"; }, 2000)) << FieldText(c);
  ASSERT_TRUE(KeyChord({VK_RETURN}));
  EXPECT_TRUE(WaitUntil([&] { return spin->Text() == "5"; }, 2000));
}

// ---------------------------------------------------------------- control container

TEST(BarsSimpleItems, AHostedListBoxTakesClicksAndKeysAndFallsBackToItsPlaceholder) {
  TShownItemsForm s;
  TItemsForm* f = s.Form;
  TListBox* list = List(f);
  ASSERT_TRUE(list->HandleAllocated());
  RECT row{};
  SendMessageA(list->Handle(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  ASSERT_TRUE(Click(list->Handle(), POINT{20, (row.top + row.bottom) / 2}));
  EXPECT_TRUE(WaitUntil([&] { return list->ItemIndex() == 1; }, 2000));
  ASSERT_TRUE(KeyChord({VK_DOWN}));
  EXPECT_TRUE(WaitUntil([&] { return list->ItemIndex() == 2; }, 2000));
  // Through the menu and back: entries and selection kept.
  ASSERT_NE(s.OpenMenu(), nullptr);
  ASSERT_TRUE(s.CloseMenu());
  EXPECT_EQ(list->Items()->Count(), 4);
  EXPECT_EQ(list->ItemIndex(), 2);

  // Resized while its toolbar is hidden: measured again when shown.
  f->Toolbar->SetVisible(false);
  ProcessQueuedMessages();
  list->SetWidth(150);
  f->Toolbar->SetVisible(true);
  ProcessQueuedMessages();
  EXPECT_TRUE(WaitUntil([&] { return TItemsForm::ScreenRect(f->ToolbarControl("ContainerList")).Width() == 150; }, 2000));

  // Freed: the placeholder with the item's name, hatched in the shadow
  // colour.
  list->Free();
  auto* container = dynamic_cast<TdxBarControlContainerItem*>(f->Item("ContainerList"));
  EXPECT_EQ(container->Control(), nullptr);
  ProcessQueuedMessages();
  TdxBarItemControl* c = f->ToolbarControl("ContainerList");
  ASSERT_NE(c, nullptr);
  TRect r = TItemsForm::ScreenRect(c);
  // As wide as its name and a little more.
  EXPECT_GT(r.Width(), BarTextWidth(c->Parent(), "ContainerList"));
  EXPECT_LT(r.Width(), 150);
  TDibSurface shot = CaptureScreen(r);
  EXPECT_GT(CountColor(shot, GetSysColor(COLOR_BTNSHADOW)), 2 * r.Width());
  SaveScreenshot(f->Handle(), "placeholder");
}

// ---------------------------------------------------------------- a container in More Buttons

namespace {

// A toolbar too narrow for its container: a button, then a list box 200
// wide in the container "&Tracks", which has a red 16 x 16 glyph. Its clicks
// are counted with the link each click came through.
struct TNarrowContainer {
  explicit TNarrowContainer(TdxBarManagerStyle style, int width = 220) : F(Bounds(20, 20, width, 260)) {
    F.Form->Manager->SetStyle(style);
    auto* list = new TListBox(F.Form);
    list->SetName("TrackList");
    list->SetBounds(0, 0, 200, 60);
    list->Items()->Add("one");
    List = list;
    Container = new TdxBarControlContainerItem(F.Form);
    Container->SetName("ContainerTracks");
    Container->SetCaption("&Tracks");
    Container->SetControl(list);
    TBitmap glyph;
    glyph.SetSize(16, 16);
    glyph.Canvas()->Brush()->SetColor(clFuchsia);
    glyph.Canvas()->FillRect(TRect(0, 0, 16, 16));
    glyph.Canvas()->Brush()->SetColor(clRed);
    glyph.Canvas()->FillRect(TRect(2, 2, 14, 14));
    Container->SetGlyph(&glyph);
    Container->OnClick = [this](TObject*) { ClickLinks.push_back(Container->ClickItemLink()); };
    F.Place(F.Form->Button("ButtonNew", "&New"), true, false);
    F.Place(Container, true, false);
  }
  TdxBarControl* Toolbar() const { return F.Toolbar->Control(); }
  // Presses the toolbar's mark: the More Buttons window.
  TdxBarQuickControl* PressMark() {
    EXPECT_TRUE(Toolbar()->MarkExists());
    TRect mark = Toolbar()->MarkScreenRect();
    POINT centre{(mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2};
    EXPECT_TRUE(TItemsFixture::ClickScreen(F.Form->Handle(), centre));
    EXPECT_TRUE(WaitUntil([] { return dxBarQuickControl() && IsWindowVisible(dxBarQuickControl()->Handle()); }, 2000));
    return dxBarQuickControl();
  }
  // The container's entry in the window.
  TdxBarItemControl* Entry(TdxBarQuickControl* q) const {
    TdxBarItemLinks* links = q ? q->ItemLinks() : nullptr;
    for (int i = 0; links && i < links->Count(); ++i)
      if (links->Items(i)->Item() == Container) return links->Items(i)->Control();
    return nullptr;
  }

  TItemsFixture F;
  TListBox* List;
  TdxBarControlContainerItem* Container;
  std::vector<TdxBarItemLink*> ClickLinks;
};

COLORREF BrushRgb(HBRUSH brush) {
  LOGBRUSH lb{};
  GetObjectA(brush, sizeof lb, &lb);
  return lb.lbColor;
}

}  // namespace

TEST(BarsSimpleItems, AContainerCutOffItsToolbarIsAButtonInMoreButtons) {
  const struct {
    const char* Name;
    TdxBarManagerStyle Style;
  } cases[] = {{"flat", bmsFlat}, {"enhanced", bmsEnhanced}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TNarrowContainer t(c.Style);
    TdxBarItemLink* toolbarLink = t.F.ToolbarLink(t.Container);
    ASSERT_NE(toolbarLink->Control(), nullptr);
    ASSERT_TRUE(t.Toolbar()->GetItemRect(toolbarLink->Control()).Empty());
    TdxBarQuickControl* q = t.PressMark();
    ASSERT_NE(q, nullptr);
    TdxBarItemControl* entry = t.Entry(q);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->ParentIsQuickCustControl());
    EXPECT_FALSE(t.F.ToolbarControl(t.Container)->ParentIsQuickCustControl());
    // The list box stays out of the window.
    EXPECT_FALSE(t.List->HandleAllocated() && IsChild(q->Handle(), t.List->Handle()));

    // The glyph in the button column, the caption after it, the whole as
    // wide as the two: not as wide as the list box.
    int column = t.F.Form->Manager->ButtonWidth();
    TRect r = q->GetItemScreenRect(entry);
    EXPECT_EQ(r.Width(), column + 4 + BarTextWidth(q, "Tracks"));
    COLORREF text = GetSysColor(COLOR_BTNTEXT);
    UpdateWindow(q->Handle());
    TDibSurface shot = CaptureScreen(r);
    // (The flat style pales a glyph that is not under the mouse.)
    RECT red = ColorBounds(shot, RGB(255, 0, 0), 80);
    EXPECT_EQ(red.right - red.left, 12);
    EXPECT_EQ(red.left, (column - 16) / 2 + 2);
    RECT caption = ColorBounds(shot, text);
    EXPECT_GE(caption.left, column);
    EXPECT_GT(caption.right - caption.left, BarTextWidth(q, "Tracks") / 2);
    SaveScreenshot(q->Handle(), String(c.Name) + "_entry");

    // Held: a pressed button (the flat style's dark ground under a light
    // caption, the other styles' caption a pixel right and down).
    POINT centre = TItemsFixture::Centre(entry);
    ASSERT_TRUE(MoveTo(centre));
    ASSERT_TRUE(MouseDown());
    // A check that stops the test lets the button go.
    TFinally release([] {
      if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) EXPECT_TRUE(MouseUp());
    });
    ASSERT_TRUE(WaitUntil([&] { return dxBarQuickControl() != q || (q->IsActive() && entry->DrawSelected()); }, 2000));
    ASSERT_EQ(dxBarQuickControl(), q) << "closed by the press";
    ProcessQueuedMessages();
    UpdateWindow(q->Handle());
    TDibSurface held = CaptureScreen(r);
    SaveScreenshot(q->Handle(), String(c.Name) + "_held");
    if (c.Style == bmsFlat) {
      COLORREF dark = BrushRgb(q->GetToolbarDownedSelBrush());
      COLORREF ground = held.Pixel(r.Width() - 3, r.Height() / 2);
      EXPECT_TRUE(SameColor(ground, dark)) << ColorText(ground);
      EXPECT_GT(CountColor(held, TRect(column, 0, r.Width(), r.Height()), GetSysColor(COLOR_HIGHLIGHTTEXT)), 10);
    } else {
      RECT moved = ColorBounds(held, text);
      EXPECT_EQ(TRect(moved), TRect(caption.left + 1, caption.top + 1, caption.right + 1, caption.bottom + 1));
    }
    EXPECT_TRUE(t.ClickLinks.empty());

    // Released: the window closes and the item is clicked through the
    // toolbar's link.
    ASSERT_TRUE(MouseUp());
    EXPECT_TRUE(WaitUntil([] { return dxBarQuickControl() == nullptr; }, 2000));
    EXPECT_EQ(t.ClickLinks, std::vector<TdxBarItemLink*>({toolbarLink}));
    EXPECT_EQ(t.Toolbar()->MarkState(), msNone);
    // The toolbar shows its most recently used links first: now the list.
    EXPECT_TRUE(WaitUntil([&] { return !t.Toolbar()->GetItemRect(toolbarLink->Control()).Empty(); }, 2000));
    EXPECT_TRUE(WaitUntil(
        [&] { return IsChild(t.Toolbar()->Handle(), t.List->Handle()) && IsWindowVisible(t.List->Handle()); }, 2000));
  }
}

TEST(BarsSimpleItems, AContainerInMoreButtonsAnswersItsAccelerator) {
  TNarrowContainer t(bmsFlat);
  TdxBarItemLink* toolbarLink = t.F.ToolbarLink(t.Container);
  // Only the entry has the accelerator, not the toolbar's link.
  EXPECT_FALSE(t.Container->HasAccel(toolbarLink));
  TdxBarQuickControl* q = t.PressMark();
  ASSERT_NE(q, nullptr);
  ASSERT_NE(t.Entry(q), nullptr);
  EXPECT_TRUE(t.Container->HasAccel(t.Entry(q)->ItemLink()));
  // Into the window with the keyboard: "Add or Remove Buttons" opened by a
  // click and closed with Escape leaves the window in menu mode.
  TdxBarSubItem* addRemove = q->AddRemoveItem();
  TdxBarItemControl* addRemoveEntry = addRemove->Links(0)->Control();
  ASSERT_TRUE(TItemsFixture::ClickOn(addRemoveEntry, TItemsFixture::Centre(addRemoveEntry)));
  ASSERT_TRUE(WaitUntil([&] { return addRemove->ItemLinks()->BarControl() != nullptr; }, 2000));
  ASSERT_TRUE(KeyChord({VK_ESCAPE}));
  ASSERT_TRUE(WaitUntil([&] { return addRemove->ItemLinks()->BarControl() == nullptr; }, 2000));
  ASSERT_EQ(dxBarQuickControl(), q);
  ASSERT_TRUE(q->IsActive());
  ASSERT_TRUE(KeyChord({'T'}));
  EXPECT_TRUE(WaitUntil([] { return dxBarQuickControl() == nullptr; }, 2000));
  EXPECT_EQ(t.ClickLinks, std::vector<TdxBarItemLink*>({toolbarLink}));
}

TEST(BarsSimpleItems, AddOrRemoveStaysOpenWhileTheToolbarTakesInAContainer) {
  // Wide enough for the container alone, not with the button before it.
  TNarrowContainer t(bmsFlat, 250);
  TdxBarItemLink* newLink = t.F.Toolbar->ItemLinks()->Items(0);
  // Each layout of the toolbar makes its item controls anew: the container's
  // is looked up whenever it is needed, never kept.
  auto containerRect = [&] {
    TdxBarItemControl* c = t.F.ToolbarControl(t.Container);
    return c ? t.Toolbar()->GetItemRect(c) : TRect();
  };
  ASSERT_NE(t.F.ToolbarControl(t.Container), nullptr);
  ASSERT_TRUE(containerRect().Empty());
  TdxBarQuickControl* q = t.PressMark();
  ASSERT_NE(q, nullptr);
  TdxBarSubItem* addRemove = q->AddRemoveItem();
  TdxBarItemControl* addRemoveEntry = addRemove->Links(0)->Control();
  ASSERT_TRUE(TItemsFixture::ClickOn(addRemoveEntry, TItemsFixture::Centre(addRemoveEntry)));
  ASSERT_TRUE(WaitUntil([&] { return addRemove->ItemLinks()->BarControl() != nullptr; }, 2000));
  auto* menu = dynamic_cast<TdxBarSubMenuControl*>(addRemove->ItemLinks()->BarControl());
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(WaitVisible(menu->Handle()));
  // The entry of the button, then the container's.
  ASSERT_GE(menu->ItemLinks()->Count(), 2);
  TdxBarItemControl* entry = menu->ItemLinks()->Items(0)->Control();
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->ItemLink()->RealItemLink(), newLink);
  int dockHeight = t.Toolbar()->DockControl()->Height();
  // The tick in the middle of the entry's check cell (9 x 7 black
  // strokes) while the link shows.
  auto ticked = [&] {
    ProcessQueuedMessages();
    UpdateWindow(menu->Handle());
    TRect r = menu->GetItemScreenRect(entry);
    POINT c{r.left + r.Height() / 2, (r.top + r.bottom) / 2};
    return CountColor(CaptureScreen(TRect(c.x - 6, c.y - 4, c.x + 6, c.y + 4)), RGB(0, 0, 0)) > 4;
  };
  EXPECT_TRUE(ticked());
  SaveScreenshot(menu->Handle(), "add_remove_before");

  const struct {
    const char* Name;
    bool Shown;
  } toggles[] = {{"unchecked: the container comes in", false}, {"checked again: it goes out", true}};
  for (const auto& c : toggles) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(TItemsFixture::ClickOn(entry, TItemsFixture::Centre(entry)));
    ASSERT_TRUE(WaitUntil([&] { return newLink->Visible() == c.Shown; }, 2000));
    // The toolbar lays itself out anew: the list box in it, the dock as
    // tall as the list box, and back.
    ASSERT_TRUE(WaitUntil(
        [&] {
          bool in = !containerRect().Empty() &&
                    IsChild(t.Toolbar()->Handle(), t.List->Handle()) && IsWindowVisible(t.List->Handle());
          return in != c.Shown;
        },
        2000));
    if (!c.Shown) {
      EXPECT_GT(t.Toolbar()->DockControl()->Height(), dockHeight);
    }
    PumpFor(300);
    // The menu stays open over the More Buttons window, its entry repainted.
    ASSERT_EQ(dxBarQuickControl(), q);
    ASSERT_EQ(addRemove->ItemLinks()->BarControl(), menu);
    EXPECT_TRUE(IsWindowVisible(menu->Handle()));
    EXPECT_EQ(ticked(), c.Shown);
    SaveScreenshot(t.F.Form->Handle(), c.Shown ? "add_remove_checked" : "add_remove_unchecked");
  }
  EXPECT_TRUE(t.ClickLinks.empty());

  // A click on the form outside the menus closes them all.
  POINT outside{t.F.Form->Left() + t.F.Form->Width() / 2, t.F.Form->Top() + t.F.Form->Height() - 30};
  ASSERT_TRUE(TItemsFixture::ClickScreen(t.F.Form->Handle(), outside));
  EXPECT_TRUE(WaitUntil([] { return dxBarQuickControl() == nullptr; }, 2000));
  EXPECT_EQ(ActiveBarControl(), nullptr);
  EXPECT_EQ(t.Toolbar()->MarkState(), msNone);
}

// ---------------------------------------------------------------- progress

TEST(BarsSimpleItems, ProgressBarsInBlocksAndSmooth) {
  TShownItemsForm s;
  TItemsForm* f = s.Form;
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  for (const char* name : {"ProgressBlocks", "ProgressSmooth"}) {
    SCOPED_TRACE(name);
    auto* c = dynamic_cast<TdxBarProgressControl*>(f->ToolbarControl(name));
    ASSERT_NE(c, nullptr);
    auto* p = c->Progress();
    TRect bar = c->BarRect();
    ASSERT_EQ(bar.Width(), 150);
    TDibSurface shot = CaptureClient(c->Parent()->Handle());
    int y = (bar.top + bar.bottom) / 2;
    int filled = dxBarProgressFilled(bar.Width(), p->Min(), p->Max(), p->Position());
    ASSERT_EQ(filled, bar.Width() * p->Position() / 100);
    // Lit where the bar's parts are (one part when smooth, blocks with gaps
    // of 2 otherwise), empty past the filled end.
    std::vector<TRect> parts = c->Geometry().Fill(filled, p->Smooth());
    if (p->Smooth()) {
      EXPECT_EQ(parts.size(), 1u);
    } else {
      EXPECT_GT(parts.size(), 3u);
    }
    int lit = 0;
    for (int x = bar.left - 2; x < bar.right + 2; ++x) {
      bool on = SameColor(shot.Pixel(x, y), highlight);
      bool inPart = std::any_of(parts.begin(), parts.end(), [&](const TRect& part) { return x >= part.left && x < part.right; });
      EXPECT_EQ(on, inPart) << x - bar.left;
      lit += on ? 1 : 0;
    }
    if (p->Smooth()) {
      EXPECT_EQ(lit, filled);
    } else {
      EXPECT_LT(lit, filled);
      EXPECT_GT(lit, filled * 2 / 3);
    }
  }
  // A new position repaints only the bar.
  auto* blocks = dynamic_cast<TdxBarProgressItem*>(f->Item("ProgressBlocks"));
  blocks->SetPosition(100);
  auto* c = dynamic_cast<TdxBarProgressControl*>(f->ToolbarControl("ProgressBlocks"));
  HWND bar = c->Parent()->Handle();
  RECT invalid{};
  GetUpdateRect(bar, &invalid, FALSE);
  EXPECT_EQ(TRect(invalid), c->BarRect());
  ProcessQueuedMessages();
  TDibSurface full = CaptureClient(bar);
  TRect r = c->BarRect();
  std::vector<TRect> parts = c->Geometry().Fill(r.Width(), false);
  EXPECT_TRUE(SameColor(full.Pixel(parts.back().right - 1, (r.top + r.bottom) / 2), highlight));
  SaveScreenshot(f->Handle(), "progress");
}
