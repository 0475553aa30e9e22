// The Customize window while its manager is designed, and the editors it
// opens: the "... modify" popups, the category and command keys, the All
// commands and Groups pages, the add-item dialog, the sub-menu editor and
// the group item chooser. A recording designer stands for the form
// designer; the windows get real input.
#include "Barstest.h"
#include "bars/Dxbarstrs.h"
#include "bars/customize/Dxbaraddgroupitemsed.h"
#include "bars/customize/Dxbarcustform.h"
#include "bars/customize/Dxbaritemed.h"
#include "bars/customize/Dxbarpopupmenued.h"
#include "support/Input.h"
#include "support/Modal.h"
#include "support/Pixels.h"
#include "support/Screenshot.h"
#include "support/Testutil.h"
#include "support/Winwait.h"

#include <commctrl.h>

#include <atomic>
#include <memory>

namespace {

// What the designer was told.
struct TRecordingDesigner : TdxBarDesigner {
  void Modified(TdxBarManager*) override { ++Modifications; }
  void SelectComponent(TPersistent* component) override { Current = component; }
  TPersistent* Selection() override { return Current; }
  void DeleteComponent(TComponent* component) override {
    Deleted.push_back(component->Name());
    component->Free();
  }
  int Modifications = 0;
  TPersistent* Current = nullptr;
  std::vector<String> Deleted;
};

// A designed form: three categories with commands, a sub item whose menu
// holds two of them, a toolbar and a hidden one.
class TDesignForm : public TBarsForm {
 public:
  TDesignForm() {
    TStringList categories;
    for (const char* c : {"File", "Edit", "Tools"}) categories.Add(c);
    Manager->SetCategories(&categories);
    Open = Item<TdxBarButton>("Open", "&Open", 0);
    Save = Item<TdxBarButton>("Save", "&Save", 0);
    Save->SetShortCut(scCtrl | 'S');
    Recent = Item<TdxBarSubItem>("Recent", "&Recent", 0);
    Recent->ItemLinks()->Add()->SetItem(Open);
    Recent->ItemLinks()->Add()->SetItem(Save);
    Cut = Item<TdxBarButton>("dxBarButton1", "Cu&t", 1);
    Copy = Item<TdxBarButton>("dxBarButton2", "&Copy", 1);
    Paste = Item<TdxBarButton>("Paste", "&Paste", 1);
    Find = Item<TdxBarEdit>("Find", "Find", 1);
    TdxBar* standard = AddBar("Standard");
    for (TdxBarItem* item : {static_cast<TdxBarItem*>(Open), static_cast<TdxBarItem*>(Save), static_cast<TdxBarItem*>(Recent)})
      standard->ItemLinks()->Add()->SetItem(item);
    standard->SetVisible(true);
    AddBar("Hidden")->SetHidden(true);
  }
  template <class T>
  T* Item(const char* name, const char* caption, int category) {
    auto* item = new T(this);
    item->SetName(name);
    item->SetCaption(caption);
    item->SetCategory(category);
    return item;
  }
  TdxBarButton *Open, *Save, *Cut, *Copy, *Paste;
  TdxBarSubItem* Recent;
  TdxBarEdit* Find;
};

struct TDesigned {
  TRecordingStore Store;
  TdxBarLayoutStore* PreviousStore = dxBarSetLayoutStore(&Store);
  TScopedDialogs Dialogs;
  TRecordingDesigner Designer;
  TdxBarDesigner* PreviousDesigner = dxBarSetDesigner(&Designer);
  TDesignForm* Form;
  TdxBarManager* M;
  TdxBarCustomizingForm* C = nullptr;

  TDesigned() {
    SetCursorPos(1270, 1010);
    Form = new TDesignForm;
    M = Form->Manager;
    Form->SetBounds(10, 10, 700, 300);
    Form->Show();
    EXPECT_TRUE(WaitVisible(Form->Handle()));
    M->SetDesigning(true);
  }
  ~TDesigned() {
    if (M->IsCustomizing()) M->Customizing(false);
    Form->Free();
    ProcessQueuedMessages();
    dxBarSetDesigner(PreviousDesigner);
    dxBarSetLayoutStore(PreviousStore);
  }
  // Opens the window as the designer does and shows a page.
  TdxBarCustomizingForm* Open(int page) {
    M->Customizing(true);
    C = dxBarCustomizingForm();
    EXPECT_TRUE(C && WaitVisible(C->Handle()) && WaitForeground(C->Handle()));
    if (!C) return nullptr;
    ProcessQueuedMessages();
    C->SelectPage(page);
    return C;
  }
  HWND Front() const { return C->Handle(); }
  // A click at a screen point through the Customize window (menus never
  // come to the front), the cursor put there first.
  ::testing::AssertionResult ClickAt(POINT screen, TMouseButton button = mbLeft) {
    SetCursorPos(screen.x, screen.y);
    if (auto r = MoveTo(screen); !r) return r;
    WaitInputProcessed();
    POINT client = screen;
    ScreenToClient(Front(), &client);
    return Click(Front(), client, button);
  }
  std::vector<String> CategoryRows() const { return Rows(C->LCategories); }
  std::vector<String> CommandRows() const {
    std::vector<String> rows;
    for (int i = 0; i < C->CommandsList()->Items()->Count(); ++i) rows.push_back(C->CommandsList()->Item(i)->Name());
    return rows;
  }
  static std::vector<String> Rows(TListBox* list) {
    std::vector<String> rows;
    for (int i = 0; i < list->Items()->Count(); ++i) rows.push_back(list->Items()->Get(i));
    return rows;
  }
  // The names of a category's items in the manager's order.
  std::vector<String> ItemsOf(int category) const {
    std::vector<TdxBarItem*> items;
    M->GetItemsByCategory(category, items);
    std::vector<String> names;
    for (TdxBarItem* item : items) names.push_back(item->Name());
    return names;
  }
};

// A person's click raises the window it lands on; the test's click wants
// the window on top first, and the editor and the Customize window, owned
// by the same disabled form, do not rise with their activation here.
void Raise(HWND wnd) { SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }

POINT RowCentre(TListBox* list, int row) {
  TRect r = list->ItemRect(row);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Steps run on a thread timer, so they run inside whatever loop pumps (a
// popup menu's): each waits until its condition holds and then acts. A step
// still waiting after 5 s fails the test and closes the open menus, so a
// menu left open never holds the test.
class TTimerSteps {
 public:
  TTimerSteps() {
    gCurrent = this;
    id_ = SetTimer(nullptr, 0, 20, &TTimerSteps::Tick);
  }
  ~TTimerSteps() {
    KillTimer(nullptr, id_);
    gCurrent = nullptr;
    EXPECT_EQ(next_, steps_.size()) << "steps left, the next: " << (next_ < steps_.size() ? steps_[next_].What : "");
  }
  TTimerSteps& When(const String& what, std::function<bool()> ready, std::function<void()> act) {
    steps_.push_back({what, std::move(ready), std::move(act), 0});
    return *this;
  }
  bool Done() const { return next_ == steps_.size(); }

 private:
  struct TStep {
    String What;
    std::function<bool()> Ready;
    std::function<void()> Act;
    uint64_t Start;
  };
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    TTimerSteps* s = gCurrent;
    if (!s || s->busy_ || s->Done()) return;
    s->busy_ = true;
    TStep& step = s->steps_[s->next_];
    if (!step.Start) step.Start = GetTickCount64();
    if (step.Ready()) {
      ++s->next_;
      step.Act();
    } else if (GetTickCount64() - step.Start > 5000) {
      ADD_FAILURE() << "timed out: " << step.What;
      s->next_ = s->steps_.size();
      for (int n = 0; n < 8 && ActiveBarControl(); ++n) ActiveBarControl()->HideAll();
    }
    s->busy_ = false;
  }
  static inline TTimerSteps* gCurrent = nullptr;
  UINT_PTR id_;
  std::vector<TStep> steps_;
  size_t next_ = 0;
  bool busy_ = false;
};

// Counts the popups of a "... modify" button by its down state, looked at
// on a thread timer, so the thread of a gesture can wait for them. A popup
// counts as closed once the press that opened it has been handled.
class TPopupCounter {
 public:
  explicit TPopupCounter(TCheckableButton* button) : button_(button) {
    gCurrent = this;
    id_ = SetTimer(nullptr, 0, 10, &TPopupCounter::Tick);
  }
  ~TPopupCounter() {
    KillTimer(nullptr, id_);
    gCurrent = nullptr;
  }
  std::atomic<int> Opened{0}, Closed{0};

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    TPopupCounter* c = gCurrent;
    if (!c) return;
    bool down = c->button_->Checked();
    if (down && !c->down_) ++c->Opened;
    if (!down && c->down_) ++c->Closed;
    c->down_ = down;
  }
  static inline TPopupCounter* gCurrent = nullptr;
  TCheckableButton* button_;
  bool down_ = false;
  UINT_PTR id_;
};

bool MenuShown(TdxBarPopupMenu* popup) {
  TdxBarSubMenuControl* menu = popup->SubMenuControl();
  return menu && menu->HandleAllocated() && IsWindowVisible(menu->Handle());
}

// The screen centre of a popup entry.
POINT EntryPoint(TdxBarPopupMenu* popup, const String& caption) {
  TdxBarSubMenuControl* menu = popup->SubMenuControl();
  for (int i = 0; menu && i < popup->ItemLinks()->Count(); ++i) {
    TdxBarItemLink* link = popup->ItemLinks()->Items(i);
    if (link->Caption() != caption || !link->Control()) continue;
    TRect r = menu->GetItemScreenRect(link->Control());
    return POINT{r.left + 20, (r.top + r.bottom) / 2};
  }
  ADD_FAILURE() << "no entry " << caption;
  return POINT{0, 0};
}

std::vector<String> Captions(TdxBarItemLinks* links) {
  std::vector<String> r;
  for (int i = 0; i < links->Count(); ++i) r.push_back(links->Items(i)->Caption());
  return r;
}

}  // namespace

// ---------------------------------------------------------------- the window while designing

TEST(BarsCustomizeDesign, OpensWithEveryPageTheModifyButtonsAndTellsTheDesigner) {
  TDesigned f;
  TdxBarCustomizingForm* c = f.Open(0);
  ASSERT_TRUE(c);
  EXPECT_EQ(TabCtrl_GetItemCount(c->PageControl->Handle()), 5);
  EXPECT_FALSE(c->BBarReset->Visible());
  // Hidden bars and invisible categories are listed as well.
  EXPECT_EQ(TDesigned::Rows(c->BarsList()), (std::vector<String>{"Standard", "Hidden"}));
  // A click on a bar's row selects the bar in the designer.
  ASSERT_TRUE(Click(c->BarsList()->Handle(), RowCentre(c->BarsList(), 1)));
  EXPECT_EQ(f.Designer.Current, f.M->BarByCaption("Hidden"));

  // The window's own popups and their texts.
  EXPECT_EQ(Captions(c->CategoriesPopupMenu->ItemLinks()),
            (std::vector<String>{"Add...", "Insert...", "Rename...", "Visible", "Items Visible:", "Delete"}));
  EXPECT_EQ(Captions(c->CommandsPopupMenu->ItemLinks()),
            (std::vector<String>{"Add...", "Delete", "Clear", "Move Up", "Move Down", "SubMenu Editor..."}));
  EXPECT_EQ(ShortCutToText(c->CommandsMoveUp->ShortCut()), "Ctrl+Up");
  EXPECT_EQ(ShortCutToText(c->CategoriesDelete->ShortCut()), "Del");
  EXPECT_EQ(c->BarManager1->Categories()->Get(1), "Commands");

  c->SelectPage(1);
  TCheckableButton* categories = c->CategoriesPopupButton();
  TCheckableButton* commands = c->CommandsPopupButton();
  ASSERT_TRUE(categories && commands);
  EXPECT_EQ(categories->Caption(), "... modify");
  EXPECT_EQ(categories->BoundsRect(), TRect(65, 6, 140, 23));
  EXPECT_EQ(commands->BoundsRect(), TRect(207, 6, 341, 23));
  EXPECT_EQ(f.CategoryRows(), (std::vector<String>{"File", "Edit", "Tools"}));
  // A command's click selects it in the designer.
  ASSERT_TRUE(Click(c->CommandsList()->Handle(), RowCentre(c->CommandsList(), 1)));
  EXPECT_EQ(f.Designer.Current, f.Form->Save);
  SaveScreenshot(c->Handle(), "Commands");

  // Closed, the designer shows the manager again.
  ASSERT_TRUE(Click(c->BClose->Handle()));
  ASSERT_TRUE(WaitUntil([] { return dxBarCustomizingForm() == nullptr; }));
  EXPECT_EQ(f.Designer.Current, f.M);
  EXPECT_TRUE(f.M->IsCustomizing());  // designing
}

TEST(BarsCustomizeDesign, ModifyButtonDropsItsPopupAndAPressOnItClosesIt) {
  TDesigned f;
  TdxBarCustomizingForm* c = f.Open(1);
  ASSERT_TRUE(c);
  TCheckableButton* button = c->CategoriesPopupButton();
  TdxBarPopupMenu* popup = c->CategoriesPopupMenu;
  ASSERT_TRUE(Click(c->LCategories->Handle(), RowCentre(c->LCategories, 1)));
  RECT br;
  GetWindowRect(button->Handle(), &br);
  bool checkedWhileOpen = false;
  TRect menuRect;
  {
    // Open: the button down, the menu below it; "Visible" picked.
    TTimerSteps steps;
    steps.When("the popup", [&] { return MenuShown(popup); }, [&] {
      checkedWhileOpen = button->Checked();
      // Down: a sunken edge.
      EXPECT_TRUE(ColorAt(CaptureClient(button->Handle()), 0, 0, GetSysColor(COLOR_BTNSHADOW)));
      menuRect = popup->SubMenuControl()->BoundsRect();
      EXPECT_TRUE(c->CategoriesInsert->Enabled());
      EXPECT_TRUE(c->CategoriesDelete->Enabled());
      EXPECT_TRUE(c->CategoriesVisible->Down());
      EXPECT_EQ(c->CategoriesItemsVisible->Text(), "Always");
      SaveDesktopScreenshot("CategoriesPopup");
      EXPECT_TRUE(f.ClickAt(EntryPoint(popup, "Visible")));
    });
    ASSERT_TRUE(Click(button->Handle()));
    ASSERT_TRUE(WaitUntil([&] { return steps.Done() && !popup->Shown(); }));
  }
  EXPECT_TRUE(checkedWhileOpen);
  // Under the mouse a raised edge, flat again once it leaves.
  ASSERT_TRUE(MoveTo(POINT{(br.left + br.right) / 2, (br.top + br.bottom) / 2}));
  EXPECT_TRUE(WaitUntil([&] { return bool(ColorAt(CaptureClient(button->Handle()), 0, 0, GetSysColor(COLOR_BTNHIGHLIGHT))); }));
  ASSERT_TRUE(MoveTo(POINT{br.left, br.bottom + 60}));
  EXPECT_TRUE(WaitUntil([&] { return bool(ColorAt(CaptureClient(button->Handle()), 0, 0, GetSysColor(COLOR_BTNFACE))); }));
  EXPECT_EQ(menuRect.left, br.left);
  EXPECT_EQ(menuRect.top, br.bottom);
  EXPECT_FALSE(f.M->CategoryVisible(1));
  EXPECT_FALSE(button->Checked());

  // A press on the button while its popup is open closes it and opens
  // nothing, let go at once or held until the popup has closed; the next
  // press opens it again (Escape closes it). The presses lie apart, so none
  // pairs with the one before.
  int y = button->Height() / 2;
  POINT first{10, y}, closing{30, y}, next{50, y};
  struct TCase {
    const char* What;
    bool Held;
  } cases[] = {{"held", true}, {"let go at once", false}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    TPopupCounter counter(button);
    auto opened = [&counter](int n) { return [&counter, n] { return counter.Opened >= n; }; };
    auto closed = [&counter](int n) { return [&counter, n] { return counter.Closed >= n; }; };
    std::vector<TGestureStep> steps = {{TGestureStep::Move, first},
                                       {TGestureStep::ButtonDown, first},
                                       {TGestureStep::ButtonUp, first},
                                       {TGestureStep::Until, {}, 0, mbLeft, opened(1)},
                                       {TGestureStep::Move, closing},
                                       {TGestureStep::ButtonDown, closing}};
    if (!k.Held) steps.push_back({TGestureStep::ButtonUp, closing});
    steps.push_back({TGestureStep::Until, {}, 0, mbLeft, closed(1)});
    if (k.Held) steps.push_back({TGestureStep::ButtonUp, closing});
    for (const TGestureStep& s : std::vector<TGestureStep>{{TGestureStep::Move, next},
                                                           {TGestureStep::ButtonDown, next},
                                                           {TGestureStep::ButtonUp, next},
                                                           {TGestureStep::Until, {}, 0, mbLeft, opened(2)},
                                                           {TGestureStep::KeyDown, {}, VK_ESCAPE},
                                                           {TGestureStep::KeyUp, {}, VK_ESCAPE},
                                                           {TGestureStep::Until, {}, 0, mbLeft, closed(2)}})
      steps.push_back(s);
    ASSERT_TRUE(Gesture(button->Handle(), steps));
    WaitInputProcessed();
    EXPECT_EQ(counter.Opened, 2);
    EXPECT_FALSE(popup->Shown());
    EXPECT_FALSE(button->Checked());
  }
}

// ---------------------------------------------------------------- categories

TEST(BarsCustomizeDesign, CategoriesPopupAddsInsertsAndRenames) {
  TDesigned f;
  TdxBarCustomizingForm* c = f.Open(1);
  ASSERT_TRUE(c);
  struct TCase {
    int Row;
    const char* Entry;
    const char* Caption;
    const char* Shown;  // in the name box
    const char* Typed;
    std::vector<String> Rows;
    int Selected;
  } cases[] = {
      {0, "Add...", "Add Category", "", "Net", {"File", "Edit", "Tools", "Net"}, 3},
      {1, "Insert...", "Insert Category", "", "View", {"File", "View", "Edit", "Tools", "Net"}, 1},
      {2, "Rename...", "Rename Category", "Edit", "Editing", {"File", "View", "Editing", "Tools", "Net"}, 2},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Entry);
    String shown = "?";
    TModalDriver modal;
    modal.Window(k.Caption)
        .Do("read the name", [&](HWND w) {
          shown = WindowText(FindChildByClass(w, "Edit"));
          return true;
        })
        .SetEditAt(0, k.Typed)
        .Press("OK");
    TTimerSteps steps;
    steps.When("the popup", [&] { return MenuShown(c->CategoriesPopupMenu); },
               [&] { EXPECT_TRUE(f.ClickAt(EntryPoint(c->CategoriesPopupMenu, k.Entry))); });
    // A right press selects the row and opens the popup there.
    ASSERT_TRUE(Click(c->LCategories->Handle(), RowCentre(c->LCategories, k.Row), mbRight));
    ASSERT_TRUE(WaitUntil([&] { return steps.Done() && modal.Done(); }));
    ASSERT_TRUE(modal.Finish());
    EXPECT_EQ(shown, k.Shown);
    EXPECT_EQ(f.CategoryRows(), k.Rows);
    EXPECT_EQ(c->LCategories->ItemIndex(), k.Selected);
  }
  // The items kept their categories by name.
  EXPECT_EQ(f.Form->Cut->Category(), 2);
  EXPECT_EQ(f.M->Categories()->Get(2), "Editing");
  EXPECT_EQ(f.CommandRows(), (std::vector<String>{"dxBarButton1", "dxBarButton2", "Paste", "Find"}));
  EXPECT_GT(f.Designer.Modifications, 0);
}

TEST(BarsCustomizeDesign, CategoryKeysAndDraggingEditTheCategories) {
  TDesigned f;
  TdxBarCustomizingForm* c = f.Open(1);
  ASSERT_TRUE(c);
  HWND list = c->LCategories->Handle();
  auto& d = f.Dialogs.Dialogs;

  // Insert: a new category before the selected one.
  ASSERT_TRUE(Click(list, RowCentre(c->LCategories, 1)));
  {
    TModalDriver modal;
    modal.Window("Insert Category").SetEditAt(0, "View").Press("OK");
    ASSERT_TRUE(KeyChord({VK_INSERT}));
    ASSERT_TRUE(modal.Finish());
  }
  EXPECT_EQ(f.CategoryRows(), (std::vector<String>{"File", "View", "Edit", "Tools"}));
  EXPECT_EQ(f.Form->Paste->Category(), 2);

  // Delete asks, and takes the category's commands with it.
  ASSERT_TRUE(Click(list, RowCentre(c->LCategories, 2)));
  d.Answers = {IDCANCEL, IDOK};
  ASSERT_TRUE(KeyChord({VK_DELETE}));
  EXPECT_EQ(f.CategoryRows().size(), 4u);
  ASSERT_TRUE(KeyChord({VK_DELETE}));
  ASSERT_EQ(d.Boxes.size(), 2u);
  EXPECT_EQ(d.Boxes[0].text, "Are you sure you want to delete the 'Edit' category?");
  EXPECT_EQ(d.Boxes[0].flags, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
  EXPECT_EQ(f.CategoryRows(), (std::vector<String>{"File", "View", "Tools"}));
  EXPECT_EQ(f.M->GetItemByName("Paste"), nullptr);
  EXPECT_EQ(c->LCategories->ItemIndex(), 2);
  EXPECT_TRUE(c->CommandsList()->Items()->Count() == 0);

  // A row dragged onto another moves the category and its commands.
  ASSERT_TRUE(Drag(list, RowCentre(c->LCategories, 0), RowCentre(c->LCategories, 2)));
  ASSERT_TRUE(WaitUntil([&] { return f.CategoryRows() == std::vector<String>{"View", "Tools", "File"}; }))
      << f.CategoryRows().size();
  EXPECT_EQ(f.Form->Open->Category(), 2);
  EXPECT_EQ(c->LCategories->ItemIndex(), 2);
  EXPECT_EQ(f.CommandRows(), (std::vector<String>{"Open", "Save", "Recent"}));

  // The last category stays: Delete does nothing then.
  for (int n = 0; n < 2; ++n) {
    ASSERT_TRUE(Click(list, RowCentre(c->LCategories, 0)));
    d.Answers = {IDOK};
    ASSERT_TRUE(KeyChord({VK_DELETE}));
  }
  ASSERT_EQ(f.CategoryRows(), (std::vector<String>{"File"}));
  size_t boxes = d.Boxes.size();
  ASSERT_TRUE(KeyChord({VK_DELETE}));
  EXPECT_EQ(d.Boxes.size(), boxes);
  EXPECT_EQ(f.CategoryRows(), (std::vector<String>{"File"}));
}

TEST(BarsCustomizeDesign, CategoriesPopupSetsTheItemsVisibility) {
  TDesigned f;
  TdxBarCustomizingForm* c = f.Open(1);
  ASSERT_TRUE(c);
  ASSERT_TRUE(Click(c->LCategories->Handle(), RowCentre(c->LCategories, 1)));
  TdxBarPopupMenu* popup = c->CategoriesPopupMenu;
  // In the combo, one entry up (Always to InCustomizing) and Enter.
  TTimerSteps steps;
  steps.When("the popup", [&] { return MenuShown(popup); }, [&] {
    EXPECT_TRUE(f.ClickAt(EntryPoint(popup, "Items Visible:")));
    EXPECT_TRUE(KeyChord({VK_UP}));
    EXPECT_TRUE(KeyChord({VK_RETURN}));
  });
  ASSERT_TRUE(Click(c->CategoriesPopupButton()->Handle()));
  ASSERT_TRUE(WaitUntil([&] { return steps.Done() && !popup->Shown(); }));
  EXPECT_EQ(f.M->CategoryItemsVisible(1), ivInCustomizing);
  EXPECT_EQ(f.Form->Paste->Visible(), ivInCustomizing);
  EXPECT_EQ(f.Form->Open->Visible(), ivAlways);
}

// ---------------------------------------------------------------- commands

TEST(BarsCustomizeDesign, CtrlArrowsMoveTheCommandWithinItsCategory) {
  TDesigned f;
  TdxBarCustomizingForm* c = f.Open(1);
  ASSERT_TRUE(c);
  ASSERT_TRUE(Click(c->LCategories->Handle(), RowCentre(c->LCategories, 1)));
  TCommandsListBox* list = c->CommandsList();
  struct TCase {
    int Row;
    WORD Key;
    std::vector<String> Order;
    int Selected;
  } cases[] = {
      {1, VK_UP, {"dxBarButton2", "dxBarButton1", "Paste", "Find"}, 0},
      {0, VK_UP, {"dxBarButton2", "dxBarButton1", "Paste", "Find"}, 0},  // the top
      {2, VK_DOWN, {"dxBarButton2", "dxBarButton1", "Find", "Paste"}, 3},
      {3, VK_DOWN, {"dxBarButton2", "dxBarButton1", "Find", "Paste"}, 3},  // the end
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Row);
    ASSERT_TRUE(Click(list->Handle(), RowCentre(list, k.Row)));
    ASSERT_TRUE(KeyChord({VK_CONTROL, k.Key}));
    EXPECT_EQ(f.CommandRows(), k.Order);
    EXPECT_EQ(f.ItemsOf(1), k.Order);
    EXPECT_EQ(list->ItemIndex(), k.Selected);
  }
}

TEST(BarsCustomizeDesign, InsertAddsACommandOfTheChosenType) {
  TDesigned f;
  TdxBarCustomizingForm* c = f.Open(1);
  ASSERT_TRUE(c);
  ASSERT_TRUE(Click(c->LCategories->Handle(), RowCentre(c->LCategories, 1)));
  TCommandsListBox* list = c->CommandsList();
  ASSERT_TRUE(Click(list->Handle(), RowCentre(list, 0)));
  int modified = f.Designer.Modifications;
  std::vector<String> shown;
  TModalDriver modal;
  modal.Window("Command Bars: Add Item")
      .Do("read the fields", [&](HWND w) {
        RECT client;
        GetClientRect(w, &client);
        EXPECT_EQ(client.right, 263);
        EXPECT_EQ(client.bottom, 150);
        for (const String& t : ChildTexts(w, "Edit")) shown.push_back(t);
        HWND type = FindChildByClass(w, "ComboBox", 0), category = FindChildByClass(w, "ComboBox", 1);
        shown.push_back(WindowText(type));
        shown.push_back(WindowText(category));
        EXPECT_EQ(GetFocus(), FindChildByClass(w, "Edit", 0));
        SaveScreenshot(w, "AddItem");
        return true;
      })
      // Another type proposes its own name.
      .Do("choose a sub item", [&](HWND w) {
        HWND type = FindChildByClass(w, "ComboBox", 0);
        int row = static_cast<int>(SendMessageA(type, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>("TdxBarSubItem")));
        SendMessageA(type, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
        SendMessageA(w, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(type), CBN_SELCHANGE), reinterpret_cast<LPARAM>(type));
        shown.push_back(WindowText(FindChildByClass(w, "Edit", 0)));
        return true;
      })
      // A name another component has is refused and the dialog stays.
      .SetEditAt(0, "Paste")
      .Press("OK")
      .Do("still open", [&](HWND w) { return IsWindowVisible(w) != FALSE; })
      .SetEditAt(0, "")
      .Press("OK")
      .SetEditAt(0, "RecentFiles")
      .SetEditAt(1, "Recent &Files")
      .Press("OK");
  ASSERT_TRUE(KeyChord({VK_INSERT}));
  ASSERT_TRUE(modal.Finish());
  // Name, caption, type (the first registered: the button) and category.
  EXPECT_EQ(shown, (std::vector<String>{"dxBarButton3", "New Item", "TdxBarButton", "Edit", "dxBarSubItem1"}));
  auto& d = f.Dialogs.Dialogs;
  ASSERT_EQ(d.Boxes.size(), 2u);
  EXPECT_EQ(d.Boxes[0].text, "A component named Paste already exists");
  EXPECT_EQ(d.Boxes[1].text, "A command name cannot be blank. Please enter a name.");
  EXPECT_EQ(d.Boxes[1].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  auto* added = dynamic_cast<TdxBarSubItem*>(f.M->GetItemByName("RecentFiles"));
  ASSERT_TRUE(added);
  EXPECT_EQ(added->Owner(), f.Form);
  EXPECT_EQ(added->Caption(), "Recent &Files");
  EXPECT_EQ(added->Category(), 1);
  EXPECT_EQ(f.M->ItemCount(), 8);  // nothing left of the refused tries
  EXPECT_EQ(list->Item(list->ItemIndex()), added);
  EXPECT_GT(f.Designer.Modifications, modified);

  // Cancelled, nothing is made.
  TModalDriver cancel;
  cancel.Window("Command Bars: Add Item").Press("Cancel");
  ASSERT_TRUE(KeyChord({VK_INSERT}));
  ASSERT_TRUE(cancel.Finish());
  EXPECT_EQ(f.M->ItemCount(), 8);
}

TEST(BarsCustomizeDesign, DeleteAndClearHaveTheDesignerDeleteTheCommands) {
  TDesigned f;
  TdxBarCustomizingForm* c = f.Open(1);
  ASSERT_TRUE(c);
  ASSERT_TRUE(Click(c->LCategories->Handle(), RowCentre(c->LCategories, 1)));
  TCommandsListBox* list = c->CommandsList();
  struct TStep {
    int Row;
    std::vector<String> Rows;
    int Selected;
  } steps[] = {
      {1, {"dxBarButton1", "Paste", "Find"}, 1},  // the same row number
      {2, {"dxBarButton1", "Paste"}, 1},          // the last: the new last
  };
  for (const TStep& s : steps) {
    ASSERT_TRUE(Click(list->Handle(), RowCentre(list, s.Row)));
    ASSERT_TRUE(KeyChord({VK_DELETE}));
    EXPECT_EQ(f.CommandRows(), s.Rows);
    EXPECT_EQ(list->ItemIndex(), s.Selected);
  }
  EXPECT_EQ(f.Designer.Deleted, (std::vector<String>{"dxBarButton2", "Find"}));

  // Clear, from the commands popup of a right press, asks first.
  auto& d = f.Dialogs.Dialogs;
  d.Answers = {IDOK};
  TTimerSteps timer;
  timer.When("the popup", [&] { return MenuShown(c->CommandsPopupMenu); }, [&] {
    EXPECT_TRUE(c->CommandsDelete->Enabled());
    EXPECT_FALSE(c->CommandsSubMenuEditor->Enabled());
    EXPECT_TRUE(c->CommandsMoveUp->Enabled());
    EXPECT_FALSE(c->CommandsMoveDown->Enabled());
    SaveDesktopScreenshot("CommandsPopup");
    EXPECT_TRUE(f.ClickAt(EntryPoint(c->CommandsPopupMenu, "Clear")));
  });
  ASSERT_TRUE(Click(list->Handle(), RowCentre(list, 1), mbRight));
  ASSERT_TRUE(WaitUntil([&] { return timer.Done() && !c->CommandsPopupMenu->Shown(); }));
  ASSERT_EQ(d.Boxes.size(), 1u);
  EXPECT_EQ(d.Boxes[0].text, "Are you sure you want to delete all commands in the 'Edit' category?");
  EXPECT_TRUE(f.CommandRows().empty());
  EXPECT_EQ(f.Designer.Deleted.size(), 4u);
  EXPECT_EQ(f.M->ItemCount(), 3);
}

// ---------------------------------------------------------------- the sub-menu editor

TEST(BarsCustomizeDesign, SubMenuEditorShowsTheMenuUnderItsCaptionAndTakesCommands) {
  TDesigned f;
  TdxBarCustomizingForm* c = f.Open(0);
  ASSERT_TRUE(c);
  c->SelectPage(1);
  TCommandsListBox* list = c->CommandsList();
  ASSERT_TRUE(Click(list->Handle(), RowCentre(list, 2)));  // Recent
  TTimerSteps timer;
  timer.When("the popup", [&] { return MenuShown(c->CommandsPopupMenu); }, [&] {
    EXPECT_TRUE(c->CommandsSubMenuEditor->Enabled());
    EXPECT_TRUE(f.ClickAt(EntryPoint(c->CommandsPopupMenu, "SubMenu Editor...")));
  });
  ASSERT_TRUE(Click(c->CommandsPopupButton()->Handle()));
  ASSERT_TRUE(WaitUntil([&] { return timer.Done() && dxBarSubMenuEditor() != nullptr; }));
  TdxBarSubMenuEditor* editor = dxBarSubMenuEditor();
  HWND ew = editor->Handle();
  ASSERT_TRUE(WaitVisible(ew));
  EXPECT_EQ(WindowText(ew), "Command Bars SubMenu Editor");
  EXPECT_EQ(editor->ItemLinks(), f.Form->Recent->ItemLinks());
  ASSERT_TRUE(WaitUntil([&] { return editor->MenuWindow() && IsWindowVisible(editor->MenuWindow()->Handle()); }));
  auto placed = [&] {
    if (!editor->MenuWindow()) return false;
    RECT er, mr;
    GetWindowRect(ew, &er);
    GetWindowRect(editor->MenuWindow()->Handle(), &mr);
    return er.left == mr.left && er.bottom == mr.top && er.right - er.left == mr.right - mr.left;
  };
  EXPECT_TRUE(placed());
  RECT client;
  GetClientRect(ew, &client);
  EXPECT_EQ(client.bottom, 0);
  EXPECT_EQ(c->PageControl->ActivePageIndex(), 1);
  SaveDesktopScreenshot("SubMenuEditor");

  // A command dragged from the Customize window over the editor opens its
  // menu (a press elsewhere closed it) and drops there.
  TdxBarItemControl* save = f.Form->Recent->ItemLinks()->Items(1)->Control();
  ASSERT_TRUE(save);
  TRect saveRect = editor->MenuWindow()->GetItemScreenRect(save);
  Raise(c->Handle());
  ASSERT_TRUE(Click(c->LCategories->Handle(), RowCentre(c->LCategories, 1)));
  ASSERT_TRUE(Click(list->Handle(), RowCentre(list, 2)));  // Paste
  EXPECT_EQ(editor->MenuWindow(), nullptr);
  auto inList = [&](POINT screen) {
    ScreenToClient(list->Handle(), &screen);
    return screen;
  };
  RECT er;
  GetWindowRect(ew, &er);
  POINT from = RowCentre(list, 2);
  POINT title = inList(POINT{(er.left + er.right) / 2, (er.top + er.bottom) / 2});
  POINT drop = inList(POINT{saveRect.left + 20, saveRect.bottom - 3});
  ASSERT_TRUE(Gesture(list->Handle(), {{TGestureStep::Move, from},
                                       {TGestureStep::ButtonDown, from},
                                       {TGestureStep::Move, POINT{from.x + 10, from.y}},
                                       {TGestureStep::Move, title},
                                       {TGestureStep::Until, {}, 0, mbLeft, [&] {
                                          HWND menu = FindWindowA("TdxBarSubMenuControl", nullptr);
                                          return menu && IsWindowVisible(menu);
                                        }},
                                       {TGestureStep::Move, drop},
                                       {TGestureStep::ButtonUp, drop}}));
  ASSERT_TRUE(WaitUntil([&] { return f.Form->Recent->ItemLinks()->Count() == 3; }));
  EXPECT_EQ(f.Form->Recent->ItemLinks()->Items(2)->Item(), f.Form->Paste);

  // Moved by its caption, the menu follows.
  ASSERT_TRUE(WaitUntil([&] { return editor->MenuWindow() != nullptr; }));
  RECT before;
  GetWindowRect(ew, &before);
  Raise(ew);
  POINT grip{10, -GetSystemMetrics(SM_CYCAPTION) / 2};
  POINT moved{grip.x + 40, grip.y + 30};
  ASSERT_TRUE(Gesture(ew, {{TGestureStep::Move, grip},
                           {TGestureStep::ButtonDown, grip},
                           {TGestureStep::Move, moved},
                           {TGestureStep::ButtonUp, moved}}));
  ASSERT_TRUE(WaitUntil([&] {
    RECT now;
    GetWindowRect(ew, &now);
    return now.left == before.left + 40 && now.top == before.top + 30;
  })) << [&] {
    RECT now;
    GetWindowRect(ew, &now);
    return IntToStr(before.left) + "," + IntToStr(before.top) + " -> " + IntToStr(now.left) + "," + IntToStr(now.top);
  }();
  EXPECT_TRUE(WaitUntil(placed));

  // A press on the close button hides the menu; the editor goes.
  GetWindowRect(ew, &er);
  int caption = GetSystemMetrics(SM_CYCAPTION);
  POINT close{er.right - GetSystemMetrics(SM_CXFRAME) - caption / 2 - 2, er.top + GetSystemMetrics(SM_CYFRAME) + caption / 2};
  POINT closeClient = close;
  ScreenToClient(ew, &closeClient);
  Raise(ew);
  ASSERT_TRUE(Click(ew, closeClient));
  ASSERT_TRUE(WaitUntil([] { return dxBarSubMenuEditor() == nullptr; }));
  EXPECT_FALSE(IsWindow(ew));
  EXPECT_EQ(f.Form->Recent->ItemLinks()->BarControl(), nullptr);
}

TEST(BarsCustomizeDesign, SubMenuEditorGoesWithItsSubItemAndWithTheCustomizeWindow) {
  TDesigned f;
  TdxBarCustomizingForm* c = f.Open(1);
  ASSERT_TRUE(c);
  TdxBarSubItem* other = f.Form->Item<TdxBarSubItem>("Other", "Other", 2);
  ShowdxBarSubMenuEditor(other->ItemLinks());
  ASSERT_TRUE(dxBarSubMenuEditor());
  HWND ew = dxBarSubMenuEditor()->Handle();
  other->Free();
  EXPECT_EQ(dxBarSubMenuEditor(), nullptr);
  ProcessQueuedMessages();
  EXPECT_FALSE(IsWindow(ew));

  ShowdxBarSubMenuEditor(f.Form->Recent->ItemLinks());
  ASSERT_TRUE(dxBarSubMenuEditor());
  ew = dxBarSubMenuEditor()->Handle();
  Raise(c->Handle());
  ASSERT_TRUE(Click(c->BClose->Handle()));
  ASSERT_TRUE(WaitUntil([] { return dxBarCustomizingForm() == nullptr; }));
  EXPECT_EQ(dxBarSubMenuEditor(), nullptr);
  EXPECT_FALSE(IsWindow(ew));
  EXPECT_EQ(f.Form->Recent->ItemLinks()->BarControl(), nullptr);
}

TEST(BarsCustomizeDesign, SubMenuEditorShowsAndHidesOnlyWithItsManagersForm) {
  TDesigned f;
  std::unique_ptr<TBarsForm, void (*)(TBarsForm*)> other(new TBarsForm, [](TBarsForm* form) { form->Free(); });
  other->SetBounds(720, 10, 300, 200);
  other->Show();
  ASSERT_TRUE(WaitVisible(other->Handle()));
  TdxBarCustomizingForm* c = f.Open(1);
  ASSERT_TRUE(c);
  ShowdxBarSubMenuEditor(f.Form->Recent->ItemLinks());
  ASSERT_TRUE(dxBarSubMenuEditor());
  HWND ew = dxBarSubMenuEditor()->Handle();
  ASSERT_TRUE(WaitVisible(ew));
  struct TStep {
    TForm* Form;
    bool Show;
    bool EditorShown;
  } steps[] = {
      {other.get(), false, true},  {other.get(), true, true},  {f.Form, false, false},
      {other.get(), false, false}, {other.get(), true, false}, {f.Form, true, true},
  };
  for (const TStep& s : steps) {
    ShowWindow(s.Form->Handle(), s.Show ? SW_SHOWNA : SW_HIDE);
    EXPECT_EQ(IsWindowVisible(ew) != FALSE, s.EditorShown)
        << (s.Form == f.Form ? "its form " : "the other form ") << (s.Show ? "shown" : "hidden");
  }
  ProcessQueuedMessages();
  SaveDesktopScreenshot("Shown");
}

// ---------------------------------------------------------------- all commands

TEST(BarsCustomizeDesign, AllCommandsListsNamesCaptionsAndShortcutsInColumns) {
  TDesigned f;
  TdxBarCustomizingForm* c = f.Open(3);
  ASSERT_TRUE(c);
  TListBox* list = c->LAllCommands;
  // Checked: only commands that have a shortcut of their own.
  EXPECT_EQ(TDesigned::Rows(list), (std::vector<String>{"Open", "Save", "dxBarButton1", "dxBarButton2", "Paste"}));
  ASSERT_TRUE(Click(c->CBShowCommandsWithShortCut->Handle()));
  EXPECT_EQ(TDesigned::Rows(list),
            (std::vector<String>{"Open", "Save", "Recent", "dxBarButton1", "dxBarButton2", "Paste", "Find"}));

  // Columns: widest name, caption and shortcut, each with 10 pixels.
  auto width = [&](const String& s) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, list->Font()->Handle());
    SIZE size;
    GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return static_cast<int>(size.cx);
  };
  int names = width("dxBarButton1"), captions = 0, keys = width("Ctrl+S");
  for (const char* caption : {"&Open", "&Save", "&Recent", "Cu&t", "&Copy", "&Paste", "Find"})
    captions = std::max(captions, width(caption));
  EXPECT_EQ(SendMessageA(list->Handle(), LB_GETHORIZONTALEXTENT, 0, 0), names + captions + keys + 30);
  TDibSurface s = CaptureClient(list->Handle());
  TRect row = list->ItemRect(6);
  COLORREF line = GetSysColor(COLOR_BTNSHADOW);
  EXPECT_TRUE(ColorAt(s, names + 10, row.top + 8, line));
  EXPECT_TRUE(ColorAt(s, names + captions + 20, row.top + 8, line));
  SaveScreenshot(c->Handle(), "AllCommands");

  // A longer name widens the first column.
  f.Form->Paste->SetName("PasteSpecialAsText");
  EXPECT_EQ(SendMessageA(list->Handle(), LB_GETHORIZONTALEXTENT, 0, 0),
            width("PasteSpecialAsText") + captions + keys + 30);

  // A click selects the command in the designer; the designer's
  // selection is the page's row when the page shows.
  ASSERT_TRUE(Click(list->Handle(), RowCentre(list, 1)));
  EXPECT_EQ(f.Designer.Current, f.Form->Save);
  f.Designer.Current = f.Form->Find;
  c->SelectPage(1);
  EXPECT_EQ(c->CommandsList()->Item(c->CommandsList()->ItemIndex()), f.Form->Find);
  c->SelectPage(3);
  EXPECT_EQ(list->ItemIndex(), 6);
}

// ---------------------------------------------------------------- groups

TEST(BarsCustomizeDesign, GroupsPageMakesGroupsAndChoosesTheirMembers) {
  TDesigned f;
  TdxBarCustomizingForm* c = f.Open(4);
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->btnGroupDelete->Enabled());
  EXPECT_FALSE(c->btnGroupItemAdd->Enabled());
  for (int n = 0; n < 3; ++n) ASSERT_TRUE(Click(c->btnGroupAdd->Handle()));
  EXPECT_EQ(TDesigned::Rows(c->lbGroups), (std::vector<String>{"dxBarGroup1", "dxBarGroup2", "dxBarGroup3"}));
  EXPECT_EQ(c->lbGroups->ItemIndex(), 2);
  // Delete takes the selected group; the previous one when it was last.
  ASSERT_TRUE(Click(c->btnGroupDelete->Handle()));
  EXPECT_EQ(TDesigned::Rows(c->lbGroups), (std::vector<String>{"dxBarGroup1", "dxBarGroup2"}));
  EXPECT_EQ(c->lbGroups->ItemIndex(), 1);
  EXPECT_EQ(f.Designer.Deleted, (std::vector<String>{"dxBarGroup3"}));
  TdxBarGroup* first = f.M->Groups(0);
  TdxBarGroup* second = f.M->Groups(1);

  // The chooser: the other group, then each category with its commands.
  ASSERT_TRUE(Click(c->lbGroups->Handle(), RowCentre(c->lbGroups, 0)));
  std::vector<String> rows;
  TModalDriver modal;
  modal.Window("Add Group Items")
      .Do("choose", [&](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        EXPECT_EQ(r.right - r.left, 364);
        EXPECT_EQ(r.bottom - r.top, 400);
        HWND lb = FindChildByClass(w, "ListBox");
        int n = static_cast<int>(SendMessageA(lb, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
          char text[64] = {};
          SendMessageA(lb, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
          rows.push_back(text);
        }
        // The other group, Save, Cut and a header (which adds nothing).
        for (int i : {1, 4, 6, 7}) SendMessageA(lb, LB_SETSEL, TRUE, i);
        SaveScreenshot(w, "Chooser");
        return true;
      })
      .Press("OK");
  ASSERT_TRUE(Click(c->btnGroupItemAdd->Handle()));
  ASSERT_TRUE(modal.Finish());
  EXPECT_EQ(rows, (std::vector<String>{"~< Groups >", "dxBarGroup2", "~File", "&Open", "&Save", "&Recent", "~Edit", "Cu&t",
                                        "&Copy", "&Paste", "Find"}));
  ASSERT_EQ(first->Count(), 3);
  EXPECT_EQ(first->Items(0), second);
  EXPECT_EQ(first->Items(1), f.Form->Save);
  EXPECT_EQ(first->Items(2), f.Form->Cut);
  EXPECT_EQ(TDesigned::Rows(c->lbGroupItems), (std::vector<String>{"dxBarGroup2", "&Save", "Cu&t"}));
  SaveScreenshot(c->Handle(), "Groups");

  // Cancelled, the chooser adds nothing; a member already there is greyed.
  TModalDriver cancel;
  cancel.Window("Add Group Items")
      .Do("greyed", [&](HWND w) {
        HWND lb = FindChildByClass(w, "ListBox");
        RECT save;
        SendMessageA(lb, LB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&save));
        TDibSurface s = CaptureClient(lb);
        RECT text{save.left, save.top, (save.left + save.right) / 2, save.bottom};
        EXPECT_EQ(CountColor(s, text, GetSysColor(COLOR_WINDOWTEXT)), 0);
        EXPECT_GT(CountColor(s, text, GetSysColor(COLOR_BTNFACE)), 0);
        return true;
      })
      .Press("Cancel");
  ASSERT_TRUE(FocusWindow(c->lbGroupItems->Handle()));
  ASSERT_TRUE(KeyChord({VK_INSERT}));
  ASSERT_TRUE(cancel.Finish());
  EXPECT_EQ(first->Count(), 3);

  // Delete in the members list removes the selected members only.
  ASSERT_TRUE(Click(c->lbGroupItems->Handle(), RowCentre(c->lbGroupItems, 1)));
  ASSERT_TRUE(KeyChord({VK_DELETE}));
  EXPECT_EQ(TDesigned::Rows(c->lbGroupItems), (std::vector<String>{"dxBarGroup2", "Cu&t"}));
  EXPECT_EQ(f.M->GetItemByName("Save"), f.Form->Save);
  // A member freed elsewhere leaves the list.
  f.Form->Cut->Free();
  EXPECT_EQ(TDesigned::Rows(c->lbGroupItems), (std::vector<String>{"dxBarGroup2"}));
  UpdateWindow(c->lbGroupItems->Handle());
  EXPECT_GT(f.Designer.Modifications, 0);
}

TEST(BarsCustomizeDesign, AMemberWithoutACategoryFreedElsewhereLeavesTheMembersList) {
  TDesigned f;
  TdxBarButton* loose = f.Form->Item<TdxBarButton>("Loose", "&Loose", -1);
  ASSERT_EQ(loose->Category(), -1);
  TdxBarGroup* group = f.M->CreateGroup();
  group->SetName("Group1");
  group->Add(f.Form->Open);
  group->Add(loose);
  TdxBarCustomizingForm* c = f.Open(4);
  ASSERT_TRUE(c);
  TListBox* list = c->lbGroupItems;
  EXPECT_EQ(TDesigned::Rows(list), (std::vector<String>{"&Open", "&Loose"}));
  loose->Free();
  EXPECT_EQ(TDesigned::Rows(list), (std::vector<String>{"&Open"}));
  // The rows left paint.
  InvalidateRect(list->Handle(), nullptr, TRUE);
  UpdateWindow(list->Handle());
  SaveScreenshot(c->Handle(), "LooseFreed");
}

TEST(BarsCustomizeDesign, GroupArrowsMoveTheGroupOrGatherTheMembers) {
  TDesigned f;
  TdxBarGroup* groups[3];
  for (int i = 0; i < 3; ++i) {
    groups[i] = f.M->CreateGroup();
    groups[i]->SetName("Group" + IntToStr(i + 1));
  }
  for (TdxBarItem* item : {static_cast<TdxBarItem*>(f.Form->Open), static_cast<TdxBarItem*>(f.Form->Save),
                           static_cast<TdxBarItem*>(f.Form->Cut), static_cast<TdxBarItem*>(f.Form->Copy),
                           static_cast<TdxBarItem*>(f.Form->Paste)})
    groups[0]->Add(item);
  TdxBarCustomizingForm* c = f.Open(4);
  ASSERT_TRUE(c);
  auto order = [&] {
    std::vector<String> names;
    for (int i = 0; i < groups[0]->Count(); ++i) names.push_back(groups[0]->Items(i)->Name());
    return names;
  };

  // The groups list entered last: the group moves.
  ASSERT_TRUE(Click(c->lbGroups->Handle(), RowCentre(c->lbGroups, 0)));
  EXPECT_FALSE(c->btnMoveUp->Enabled());
  ASSERT_TRUE(Click(c->btnMoveDown->Handle()));
  EXPECT_EQ(TDesigned::Rows(c->lbGroups), (std::vector<String>{"Group2", "Group1", "Group3"}));
  EXPECT_EQ(f.M->Groups(1), groups[0]);
  EXPECT_EQ(c->lbGroups->ItemIndex(), 1);

  // The members list entered last: the selected members gather.
  ASSERT_TRUE(Click(c->lbGroupItems->Handle(), RowCentre(c->lbGroupItems, 1)));
  POINT third = RowCentre(c->lbGroupItems, 3);
  ASSERT_TRUE(Gesture(c->lbGroupItems->Handle(), {{TGestureStep::KeyDown, {}, VK_CONTROL},
                                                   {TGestureStep::Move, third},
                                                   {TGestureStep::ButtonDown, third},
                                                   {TGestureStep::ButtonUp, third},
                                                   {TGestureStep::KeyUp, {}, VK_CONTROL}}));
  ASSERT_EQ(c->lbGroupItems->SelCount(), 2);
  ASSERT_TRUE(Click(c->btnMoveUp->Handle()));
  EXPECT_EQ(order(), (std::vector<String>{"Save", "dxBarButton2", "Open", "dxBarButton1", "Paste"}));
  EXPECT_FALSE(c->btnMoveUp->Enabled());
  ASSERT_TRUE(Click(c->btnMoveDown->Handle()));
  ASSERT_TRUE(Click(c->btnMoveDown->Handle()));
  EXPECT_EQ(order(), (std::vector<String>{"Open", "dxBarButton1", "Save", "dxBarButton2", "Paste"}));
  ASSERT_TRUE(Click(c->btnMoveDown->Handle()));
  EXPECT_EQ(order(), (std::vector<String>{"Open", "dxBarButton1", "Paste", "Save", "dxBarButton2"}));
  EXPECT_FALSE(c->btnMoveDown->Enabled());
  EXPECT_EQ(c->lbGroupItems->SelCount(), 2);
  EXPECT_TRUE(c->lbGroupItems->Selected(3) && c->lbGroupItems->Selected(4));
}

TEST(BarsCustomizeDesign, GatheredRowsFormOneBlockNextToTheFirstOrLast) {
  struct TCase {
    std::vector<bool> Selected;
    bool Up;
    std::vector<int> Order;
  } cases[] = {
      {{false, false, true, false, false}, true, {0, 2, 1, 3, 4}},
      {{false, false, true, false, false}, false, {0, 1, 3, 2, 4}},
      {{false, true, false, true, false}, true, {1, 3, 0, 2, 4}},
      {{false, true, false, true, false}, false, {0, 2, 4, 1, 3}},
      {{true, false, true, false, false}, true, {0, 2, 1, 3, 4}},   // never above the top
      {{false, false, true, false, true}, false, {0, 1, 3, 2, 4}},  // never past the end
      {{false, false, false}, true, {0, 1, 2}},
  };
  for (const TCase& k : cases) EXPECT_EQ(dxBarGatherRows(k.Selected, k.Up), k.Order);
}
