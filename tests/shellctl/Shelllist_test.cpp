// The shell list over folders of T:: filling, texts and icons through the
// text callback, the filter, columns, sorting, refresh, device changes and
// the data object and drop target.
#include "Shellcontrolstest.h"

#include <dbt.h>
#include "support/Input.h"
#include "support/Screenshot.h"
#include "support/Winwait.h"

namespace {

// a.txt, b.log, c.bin, a hidden h.txt and a folder "sub" in a new folder.
String MakeListFolder(const String& name) {
  String dir = MakeShellTestFolder("list-" + name);
  MakeFile(dir + "\\a.txt", "alpha");
  MakeFile(dir + "\\b.log", "bravo bravo");
  MakeFile(dir + "\\c.bin", String(3000, 'c'));
  MakeFile(dir + "\\h.txt", "hidden", true);
  ForceDirectories(dir + "\\sub");
  return dir;
}

const std::set<String> kAll = {"a.txt", "b.log", "c.bin", "h.txt", "sub"};

struct ShellListTest : ::testing::Test {
  void Make(bool dynamicRefresh = false) {
    form.reset(new TShellForm(TShellForm::kList, "Shell list", dynamicRefresh));
    list = form->List;
  }
  // Shows the form (made when there is none) and the folder at path.
  void ShowFolder(const String& path) {
    if (!form) Make();
    form->Show();
    ASSERT_TRUE(WaitVisible(form->Handle()));
    list->Folder()->SetPathName(path);
    ASSERT_TRUE(SameText(ShellGetPathFromIdList(list->FolderIdList()), path));
  }
  // The form gone, shot first with its pending painting shown (the shot
  // taken as a window goes shows only what the screen had).
  void Drop() {
    if (form && form->HandleAllocated() && IsWindowVisible(form->Handle())) SaveScreenshot(form->Handle());
    form.reset();
  }
  void TearDown() override { Drop(); }
  TOwned<TShellForm> form;
  TPTShellList* list = nullptr;
};

// The header's sort mark: column and direction.
std::pair<int, TPTLvSortDirection> Mark(TPTCustomShellList* list) {
  return {list->HeaderSortColumn(), list->HeaderSortDirection()};
}

// The captions of the files (not the folder) in the list's order.
std::vector<String> FileOrder(TPTCustomShellList* list) {
  std::vector<String> out;
  for (const String& c : Captions(list))
    if (c != "sub") out.push_back(c);
  return out;
}

}  // namespace

// ---------------------------------------------------------------- fill, texts, icons

TEST_F(ShellListTest, FillWithAndWithoutHidden) {
  String dir = MakeListFolder("fill");
  ShowFolder(dir);
  EXPECT_EQ(CaptionSet(list), kAll);
  int hidden = IndexOfCaption(list, "h.txt");
  ASSERT_GE(hidden, 0);
  EXPECT_EQ(ItemState(list, hidden, LVIS_CUT), static_cast<UINT>(LVIS_CUT));
  EXPECT_EQ(ItemState(list, IndexOfCaption(list, "a.txt"), LVIS_CUT), 0u);
  EXPECT_EQ(list->Items()->Item(0)->Focused(), true);

  list->SetOptions(list->Options() - ptsloShowHidden);
  EXPECT_EQ(CaptionSet(list), (std::set<String>{"a.txt", "b.log", "c.bin", "sub"}));
  list->SetOptions(list->Options() + ptsloShowHidden);
  EXPECT_EQ(CaptionSet(list), kAll);
}

TEST_F(ShellListTest, TextsAndIconsThroughTheCallback) {
  String dir = MakeListFolder("texts");
  ASSERT_EQ(CreateQuickShortcut(dir + "\\link.lnk", dir + "\\a.txt"), S_OK);
  ShowFolder(dir);
  int a = IndexOfCaption(list, "a.txt");
  ASSERT_GE(a, 0);
  TPTShListData* data = list->GetShListData(a);
  // Captions come from the item's display name, sub-items from its column
  // texts; a short buffer takes what fits, and nothing beyond it.
  EXPECT_EQ(ItemText(list, a, 0), "a.txt");
  EXPECT_EQ(DispText(list, a, 0, 4), "a.t");
  EXPECT_EQ(DispText(list, a, 0, 1), "");
  EXPECT_EQ(DispText(list, a, 0, 0), "");
  EXPECT_EQ(ItemText(list, a, 1), data->GetColText(1));
  EXPECT_EQ(ItemText(list, a, 1), "1 KB");
  EXPECT_EQ(DispText(list, a, 1, 2), "1");
  EXPECT_EQ(DispText(list, a, 40, 10), "");
  // A stored sub-item text wins over the column text.
  list->Items()->Item(a)->SubItems()->Put(1, "own type");
  EXPECT_EQ(ItemText(list, a, 2), "own type");
  EXPECT_EQ(list->Items()->Item(a)->SubItems()->Count(), list->Columns()->Count() - 1);

  // Icons: the shell's small icon of the item; the shortcut gets the link
  // overlay (the second overlay image).
  LVITEMA it{};
  it.mask = LVIF_IMAGE;
  it.iItem = a;
  SendMessageA(list->Handle(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_EQ(it.iImage, ShellGetIconIndex(data->GetAbsoluteIdList(), SHGFI_SMALLICON));
  int link = IndexOfCaption(list, "link.lnk");
  if (link < 0) link = IndexOfCaption(list, "link");
  ASSERT_GE(link, 0) << "captions: " << Captions(list).size();
  EXPECT_EQ(ItemState(list, link, LVIS_OVERLAYMASK), INDEXTOOVERLAYMASK(2));
  EXPECT_EQ(ItemState(list, a, LVIS_OVERLAYMASK), 0u);
  SaveScreenshot(form->Handle());

  // The checked accessors.
  EXPECT_EQ(list->ItemData(list->Items()->Item(a)), data);
  TListItem* own = list->Items()->Add();
  EXPECT_THROW(list->GetShListData(own->Index()), EInvalidCast);
  EXPECT_THROW(list->GetShListData(list->Items()->Count()), EListError);
  list->SetSelected(list->Items()->Item(a));
  EXPECT_EQ(list->GetSelectedItem(), data);
  own->SetSelected(true);
  EXPECT_EQ(list->SelCount(), 2);
  EXPECT_EQ(list->ShellSelCount(), 1);
  list->SelectAll();
  EXPECT_EQ(list->ShellSelCount(), list->Items()->Count() - 1);
}

// ---------------------------------------------------------------- filter

TEST_F(ShellListTest, FileFilters) {
  String dir = MakeListFolder("filter");
  ShowFolder(dir);
  const struct {
    const char* filter;
    std::set<String> shown;
  } rows[] = {
      {"*", kAll},
      {"*.*", kAll},
      {"*.txt;*.log", {"a.txt", "b.log", "h.txt", "sub"}},
      {";;*.txt", {"a.txt", "h.txt", "sub"}},
      {"*.bin;;", {"c.bin", "sub"}},
      {"*.none", {"sub"}},
      {"", kAll},
  };
  for (const auto& r : rows) {
    int fills = form->ListFills;
    list->SetFileFilter(r.filter);
    EXPECT_EQ(form->ListFills, fills + 1) << r.filter;  // a new filter refills
    EXPECT_EQ(CaptionSet(list), r.shown) << r.filter;
  }
  // The same filter again does not refill; a refresh keeps filtering.
  list->SetFileFilter("*.txt");
  int fills = form->ListFills;
  list->SetFileFilter("*.txt");
  EXPECT_EQ(form->ListFills, fills);
  MakeFile(dir + "\\new.txt");
  MakeFile(dir + "\\new.log");
  list->RefreshItems();
  EXPECT_EQ(CaptionSet(list), (std::set<String>{"a.txt", "h.txt", "new.txt", "sub"}));

  // OnAddItem sees folders and files that passed the filter, and may veto.
  std::vector<String> seen;
  list->OnAddItem = [&](TObject*, IShellFolder* folder, LPCITEMIDLIST parent, LPCITEMIDLIST item, SFGAOF attributes,
                        bool& allow) {
    EXPECT_EQ(folder, list->FolderShf());
    EXPECT_EQ(BytesOf(parent), BytesOf(list->FolderIdList()));
    String name = ShellGetFriendlyNameFromIdList(folder, item, ptfnInFolder);
    seen.push_back(name);
    if (name == "new.txt") allow = false;
    if (name == "sub") EXPECT_TRUE(attributes & SFGAO_FOLDER);
  };
  list->FillItems();
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<String>{"a.txt", "h.txt", "new.txt", "sub"}));
  EXPECT_EQ(CaptionSet(list), (std::set<String>{"a.txt", "h.txt", "sub"}));
  list->OnAddItem = nullptr;

  // A folder without a path is not filtered.
  list->Folder()->SetCSIDL(csidlDrives);
  EXPECT_GT(list->Items()->Count(), 0);
  EXPECT_GE(IndexOfCaption(list, list->GetShListData(0)->GetDisplayName()), 0);
  std::set<String> drives = CaptionSet(list);
  list->SetFileFilter("");
  EXPECT_EQ(CaptionSet(list), drives);
}

TEST_F(ShellListTest, FoldersHiddenWhenLinkedToATree) {
  form.reset(new TShellForm(TShellForm::kPane, "Pane"));
  list = form->List;
  form->Tree->SetShellList(list);
  form->Show();
  ASSERT_TRUE(WaitVisible(form->Handle()));
  // The desktop: Documents is a file-system folder, My Computer a virtual one.
  ASSERT_TRUE(WaitUntil([&] { return list->Items()->Count() > 0; }));
  TPidl drives;
  ASSERT_EQ(ShellGetSpecialFolderIdList(nullptr, csidlDrives, drives), S_OK);
  String computer = ShellGetFriendlyNameForLastIdListElement(drives.get());
  String documents = ExtractFileName(ExcludeTrailingBackslash(ShellGetSpecialFolderPath(nullptr, csidlPersonal)));
  ASSERT_GE(IndexOfCaption(list, computer), 0);
  ASSERT_GE(IndexOfCaption(list, documents), 0);
  // Switched on after the fill: the folders already listed go too.
  list->SetOptions(list->Options() + ptsloHideFoldersWhenLinkedToTree);
  EXPECT_GE(IndexOfCaption(list, computer), 0);
  EXPECT_LT(IndexOfCaption(list, documents), 0);
  list->SetOptions(list->Options() - ptsloHideFoldersWhenLinkedToTree);
  EXPECT_GE(IndexOfCaption(list, documents), 0);
  // Without a tree the option keeps them.
  form->Tree->SetShellList(nullptr);
  EXPECT_EQ(list->ShellTree(), nullptr);
  list->SetOptions(list->Options() + ptsloHideFoldersWhenLinkedToTree);
  list->FillItems();
  EXPECT_GE(IndexOfCaption(list, documents), 0);
}

// ---------------------------------------------------------------- columns

TEST_F(ShellListTest, ColumnsFromTheDetailsProvider) {
  // No widths saved by the lists of the tests before.
  TScopedDirectoryCols cols;
  String dir = MakeListFolder("columns");
  ShowFolder(dir);
  EXPECT_EQ(list->ColumnSource(), 1);
  EXPECT_TRUE(list->FileSystemColumns());
  IShellDetails* details = list->FolderDetails();
  ASSERT_NE(details, nullptr);
  ASSERT_EQ(list->Columns()->Count(), 5);
  for (int i = 0; i < 5; ++i) {
    SHELLDETAILS sd{};
    ASSERT_EQ(details->GetDetailsOf(nullptr, i, &sd), S_OK);
    EXPECT_EQ(list->Columns()->Items(i)->Caption(), StrretToString(nullptr, sd.str));
    EXPECT_EQ(list->Columns()->Items(i)->Width(), 7 * sd.cxChar) << i;
    StrretFree(sd.str);
  }
  EXPECT_EQ(list->Columns()->Items(0)->Caption(), "File");
  EXPECT_EQ(list->Columns()->Items(1)->Caption(), "Size");

  // A width the user changed survives a refill, through the saved state.
  HWND wnd = list->Handle();
  SendMessageA(wnd, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(133, 0));
  // A mark on the header item shows whether the column was put up again.
  HWND header = ListView_GetHeader(wnd);
  HDITEMA mark{};
  mark.mask = HDI_LPARAM;
  mark.lParam = 0x5A;
  ASSERT_TRUE(Header_SetItem(header, 4, &mark));
  list->FillItems();
  EXPECT_EQ(list->Columns()->Items(1)->Width(), 133);
  // The same folder's columns stay up: a refill does not rebuild the header.
  mark.lParam = 0;
  ASSERT_TRUE(Header_GetItem(header, 4, &mark));
  EXPECT_EQ(mark.lParam, 0x5A);
  TMemoryStream* state = PTShColumnStateStream();
  ASSERT_EQ(state->Size(), 4 + 5 * 4);
  auto* words = static_cast<const int32_t*>(state->Memory());
  EXPECT_EQ(words[0], 5);
  EXPECT_EQ(words[2], 133);
  EXPECT_EQ(words[1], list->Columns()->Items(0)->Width());

  // My Computer's columns are no file-system columns: nothing is saved.
  list->Folder()->SetCSIDL(csidlDrives);
  EXPECT_EQ(list->ColumnSource(), 1);
  EXPECT_FALSE(list->FileSystemColumns());
  EXPECT_EQ(list->Columns()->Items(0)->Caption(), "File");
  EXPECT_EQ(list->Columns()->Count(), 4);
  EXPECT_EQ(Header_GetItemCount(header), 4);
  ASSERT_EQ(state->Size(), 4 + 5 * 4);
  EXPECT_EQ(static_cast<const int32_t*>(state->Memory())[2], 133);
  // Items below a provider's columns carry one sub-item fewer.
  EXPECT_EQ(list->Items()->Item(0)->SubItems()->Count(), 3);
}

TEST_F(ShellListTest, DefaultColumnsAndDirectoryCols) {
  String dir = MakeListFolder("defaults");
  TScopedNoDetails none;
  auto le = [](std::initializer_list<int> words) {
    std::string b;
    for (int w : words) {
      b += static_cast<char>(w & 0xFF);
      b += static_cast<char>(w >> 8);
    }
    return b;
  };
  const struct {
    const char* name;
    std::string value;
    std::vector<int> widths;
  } rows[] = {
      {"absent", "", {200, 60, 100, 120}},
      {"8 bytes", le({150, 70, 90, 110}), {150, 70, 90, 110}},
      {"22 bytes", le({151, 71, 91, 111, 5, 6, 7, 8, 9, 10, 11}), {151, 71, 91, 111}},
      {"23 bytes", le({152, 72, 92, 112, 5, 6, 7, 8, 9, 10, 11}) + "x", {200, 60, 100, 120}},
      {"2 bytes", le({153}), {200, 60, 100, 120}},
      {"4 bytes", le({154, 74}), {200, 60, 100, 120}},
      {"6 bytes", le({155, 75, 95}), {200, 60, 100, 120}},
  };
  for (const auto& r : rows) {
    TScopedDirectoryCols cols(r.value);
    ShowFolder(dir);
    EXPECT_EQ(list->ColumnSource(), 2) << r.name;
    EXPECT_TRUE(list->FileSystemColumns());
    ASSERT_EQ(list->Columns()->Count(), 4) << r.name;
    std::vector<String> captions;
    std::vector<int> widths;
    for (int i = 0; i < 4; ++i) {
      captions.push_back(list->Columns()->Items(i)->Caption());
      widths.push_back(list->Columns()->Items(i)->Width());
    }
    EXPECT_EQ(captions, (std::vector<String>{"Name", "Size", "Type", "Modified"}));
    EXPECT_EQ(list->Columns()->Items(1)->Alignment(), taRightJustify);
    EXPECT_EQ(widths, r.widths) << r.name;
    // The size and type without a provider, three sub-items each.
    int c = IndexOfCaption(list, "c.bin");
    EXPECT_EQ(ItemText(list, c, 1), "3KB");
    EXPECT_EQ(list->Items()->Item(c)->SubItems()->Count(), 3);
    Drop();
  }
  // The same value again: the widths the user left are kept.
  TScopedDirectoryCols cols(le({150, 70, 90, 110}));
  ShowFolder(dir);
  SendMessageA(list->Handle(), LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(170, 0));
  Drop();
  ShowFolder(dir);
  EXPECT_EQ(list->Columns()->Items(2)->Width(), 170);
}

// ---------------------------------------------------------------- sorting

TEST_F(ShellListTest, SortingByColumnsAndMarks) {
  String dir = MakeListFolder("sorting");
  ShowFolder(dir);
  EXPECT_EQ(list->SortColumn(), 1);
  EXPECT_EQ(Mark(list), std::make_pair(0, ptsdDesc));  // ascending shows the ptsdDesc mark
  EXPECT_EQ(FileOrder(list), (std::vector<String>{"a.txt", "b.log", "c.bin", "h.txt"}));

  // Clicks on the header: a second click on the same column reverses.
  HWND header = list->GetHeaderHandle();
  auto clickColumn = [&](int i) {
    RECT r;
    SendMessageA(header, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    return Click(header, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  };
  ASSERT_TRUE(clickColumn(0));
  EXPECT_EQ(list->SortColumn(), -1);
  EXPECT_EQ(Mark(list), std::make_pair(0, ptsdAsc));
  EXPECT_EQ(FileOrder(list), (std::vector<String>{"h.txt", "c.bin", "b.log", "a.txt"}));
  ASSERT_TRUE(clickColumn(0));
  EXPECT_EQ(list->SortColumn(), 1);
  EXPECT_EQ(FileOrder(list), (std::vector<String>{"a.txt", "b.log", "c.bin", "h.txt"}));
  // Another column: ascending by it (under Wine in the order of names).
  ASSERT_TRUE(clickColumn(2));
  EXPECT_EQ(list->SortColumn(), 3);
  EXPECT_EQ(Mark(list), std::make_pair(2, ptsdDesc));
  ASSERT_TRUE(clickColumn(2));
  EXPECT_EQ(list->SortColumn(), -3);
  EXPECT_EQ(Mark(list), std::make_pair(2, ptsdAsc));
  SaveScreenshot(form->Handle());

  // A handler that sets the column itself wins over the click.
  list->OnColumnClick = [&](TObject*, TListColumn*) { list->SetSortColumn(4); };
  ASSERT_TRUE(clickColumn(0));
  EXPECT_EQ(list->SortColumn(), 4);
  list->OnColumnClick = nullptr;

  // 0: the captions' order (folders among the files).
  list->SetSortColumn(0);
  EXPECT_EQ(Captions(list), (std::vector<String>{"a.txt", "b.log", "c.bin", "h.txt", "sub"}));
  EXPECT_EQ(list->HeaderSortColumn(), -1);

  // A descending sort on a column that is gone falls back to column 1.
  list->SetSortColumn(-5);
  {
    TScopedNoDetails none;
    list->FillItems();
  }
  EXPECT_EQ(list->Columns()->Count(), 4);
  EXPECT_EQ(list->SortColumn(), 1);
  EXPECT_EQ(Mark(list), std::make_pair(0, ptsdDesc));
  EXPECT_EQ(FileOrder(list), (std::vector<String>{"a.txt", "b.log", "c.bin", "h.txt"}));
}

// ---------------------------------------------------------------- views

namespace {
// The shell's "hide extensions" setting of Explorer on for a scope (what
// it was comes back after).
class TScopedHiddenExtensions {
 public:
  TScopedHiddenExtensions() {
    RegCreateKeyExA(HKEY_CURRENT_USER, kAdvanced, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    DWORD size = sizeof old_;
    had_ = RegQueryValueExA(key_, "HideFileExt", nullptr, nullptr, reinterpret_cast<BYTE*>(&old_), &size) ==
           ERROR_SUCCESS;
    DWORD on = 1;
    EXPECT_EQ(RegSetValueExA(key_, "HideFileExt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on),
              ERROR_SUCCESS);
  }
  ~TScopedHiddenExtensions() {
    if (had_)
      RegSetValueExA(key_, "HideFileExt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
    else
      RegDeleteValueA(key_, "HideFileExt");
    RegCloseKey(key_);
  }

 private:
  static constexpr char kAdvanced[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
  HKEY key_ = nullptr;
  DWORD old_ = 0;
  bool had_ = false;
};
}  // namespace

// The list and small icon views lay the rows out by their own names, with
// the extensions hidden: a short name first, many alike, and further on a
// file whose name for parsing is the widest text of all while it shows
// narrower than another's. No label is cut, and the measure names no more
// rows than those shown and a few. A name typed and a sort by name find
// rows never shown.
TEST_F(ShellListTest, ListAndSmallIconViewsLayOutTheRowsByTheirNames) {
  TScopedHiddenExtensions hidden;
  String dir = MakeShellTestFolder("list-views");
  MakeFile(dir + "\\a.t");
  for (int i = 0; i < 400; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "\\m%03d.txt", i);
    MakeFile(dir + name);
  }
  const String narrow = "s_a_name", wide = "s_a_name_shown_wider_than_the_other";
  MakeFile(dir + "\\" + narrow + ".an_extension_far_longer_than_any_name_in_this_folder");
  MakeFile(dir + "\\" + wide + ".t");
  ShowFolder(dir);
  HWND h = list->Handle();
  const int rows = list->Items()->Count();
  ASSERT_EQ(rows, 403);
  auto indexOf = [&](const String& name) {
    for (int i = 0; i < rows; ++i)
      if (list->GetShListData(i)->GetDisplayName() == name) return i;
    return -1;
  };
  auto width = [&](const String& text) {
    return static_cast<int>(SendMessageA(h, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text.c_str())));
  };
  ASSERT_GE(indexOf(narrow), 0);
  const int widest = indexOf(wide);
  ASSERT_GE(widest, 0);
  for (TViewStyle view : {vsList, vsSmallIcon}) {
    SCOPED_TRACE(view == vsList ? "list" : "small icons");
    list->FillItems();
    list->SetViewStyle(view);
    int named = 0;
    for (int i = 0; i < rows; ++i) named += !list->Items()->Item(i)->Caption().empty();
    EXPECT_LT(named, rows / 2);
    std::vector<String> cut;
    for (int i = 0; i < rows; ++i) {
      RECT label{};
      label.left = LVIR_LABEL;
      SendMessageA(h, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&label));
      if (label.right - label.left < width(ItemText(list, i, 0))) cut.push_back(ItemText(list, i, 0));
    }
    EXPECT_EQ(cut, std::vector<String>());
    ASSERT_TRUE(list->Items()->Item(widest)->MakeVisible(false));
    ASSERT_TRUE(WaitUntil([&] { return !GetUpdateRect(h, nullptr, FALSE); }));
    SaveScreenshot(form->Handle(), view == vsList ? "list" : "small icons");
    list->SetViewStyle(vsReport);
  }
  // Filled anew: a name typed finds a row never shown (as it shows: the
  // name with its hidden extension finds none), and the sort by name
  // orders them all.
  list->FillItems();
  ASSERT_TRUE(TypeInto(h, "m399"));
  ASSERT_TRUE(WaitUntil([&] { return list->ItemFocused() == list->Items()->Item(indexOf("m399")); }));
  EXPECT_EQ(list->SelCount(), 1);
  ASSERT_TRUE(WaitUntil([&] { return !GetUpdateRect(h, nullptr, FALSE); }));
  SaveScreenshot(form->Handle(), "typed");
  list->SetSortColumn(0);
  std::vector<String> byName = {"a"};
  for (int i = 0; i < 400; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "m%03d", i);
    byName.push_back(name);
  }
  byName.push_back(narrow);
  byName.push_back(wide);
  EXPECT_EQ(Captions(list), byName);
}

// ---------------------------------------------------------------- refresh

TEST_F(ShellListTest, ChangesOnDiskAppearWithoutFocus) {
  String dir = MakeListFolder("changes");
  Make(true);
  ShowFolder(dir);
  ASSERT_NE(list->ChangeThread(), nullptr);
  // The focus elsewhere: the slow (2000 ms) refresh.
  SetFocus(nullptr);
  MakeFile(dir + "\\fresh.txt");
  EXPECT_TRUE(WaitUntil([&] { return IndexOfCaption(list, "fresh.txt") >= 0; }, 3000));
  EXPECT_EQ(list->RefreshTimer()->Interval(), 2000u);
  DeleteFileA((dir + "\\b.log").c_str());
  EXPECT_TRUE(WaitUntil([&] { return IndexOfCaption(list, "b.log") < 0; }, 3000));
  EXPECT_EQ(list->Items()->Count(), 5);
  // With the focus, 400 ms; a change the list made itself is skipped once.
  TScopedClock clock;
  ASSERT_TRUE(FocusWindow(list->Handle()));
  MakeFile(dir + "\\focused.txt");
  ASSERT_TRUE(WaitUntil([&] { return clock.Clock.Armed(list->RefreshTimer()); }, 2000));
  EXPECT_EQ(list->RefreshTimer()->Interval(), 400u);
  clock.Clock.Advance(400);
  EXPECT_GE(IndexOfCaption(list, "focused.txt"), 0);
  list->SetSkipNextChange(true);
  MakeFile(dir + "\\skipped.txt");
  ASSERT_TRUE(WaitUntil([&] { return !list->SkipNextChange(); }, 2000));
  EXPECT_FALSE(clock.Clock.Armed(list->RefreshTimer()));
  // Switched off: no watch.
  list->SetOptions(list->Options() - ptsloDynamicRefresh);
  MakeFile(dir + "\\unseen.txt");
  PumpFor(300);
  EXPECT_FALSE(clock.Clock.Armed(list->RefreshTimer()));
}

TEST_F(ShellListTest, RefreshKeepsItemsAndWaitsForAnEdit) {
  String dir = MakeListFolder("refresh");
  ShowFolder(dir);
  TListItem* kept = list->Items()->Item(IndexOfCaption(list, "a.txt"));
  int fills = form->ListFills;
  MakeFile(dir + "\\d.txt");
  DeleteFileA((dir + "\\b.log").c_str());
  std::vector<String> deleted;
  list->OnDeleteItem = [&](TObject*, TListItem* item, TPTShListData* data) {
    EXPECT_EQ(item->Data(), data);
    deleted.push_back(data->GetFilename());
  };
  list->RefreshItems();
  list->OnDeleteItem = nullptr;
  EXPECT_EQ(deleted, (std::vector<String>{"b.log"}));
  EXPECT_EQ(CaptionSet(list), (std::set<String>{"a.txt", "c.bin", "d.txt", "h.txt", "sub"}));
  EXPECT_EQ(list->Items()->Item(IndexOfCaption(list, "a.txt")), kept);  // the same item
  EXPECT_EQ(form->ListFills, fills + 1);

  // While a caption is edited (a shell item's, or one of the list's own) a
  // refresh only marks itself.
  list->SetFocus();
  ASSERT_TRUE(kept->EditCaption());
  ASSERT_TRUE(list->IsEditing());
  list->RefreshItems();
  EXPECT_TRUE(list->RefreshPending());
  SendMessageA(list->Handle(), LVM_CANCELEDITLABEL, 0, 0);
  EXPECT_FALSE(list->IsEditing());
  list->SetRefreshPending(false);
  TListItem* own = list->Items()->Add();
  own->SetCaption("own item");
  ASSERT_TRUE(own->EditCaption());
  ASSERT_TRUE(list->IsEditing());
  MakeFile(dir + "\\e.txt");
  list->RefreshItems();
  list->FillItems();
  EXPECT_TRUE(list->RefreshPending());
  EXPECT_LT(IndexOfCaption(list, "e.txt"), 0);
  SendMessageA(list->Handle(), LVM_CANCELEDITLABEL, 0, 0);
  own->Delete();
  list->SetRefreshPending(false);
  // Busy likewise.
  list->SetBusy(true);
  list->RefreshItems();
  EXPECT_TRUE(list->RefreshPending());
  list->SetBusy(false);
  list->RefreshItems();
  EXPECT_GE(IndexOfCaption(list, "e.txt"), 0);
  // With no items left a refresh is a fill.
  list->Items()->Clear();
  list->RefreshItems();
  EXPECT_EQ(list->Items()->Count(), 6);
}

TEST_F(ShellListTest, ARefreshSortsNewItemsIn) {
  String dir = MakeShellTestFolder("list-sortin");
  MakeFile(dir + "\\a.txt");
  MakeFile(dir + "\\c.txt");
  ForceDirectories(dir + "\\m");
  ShowFolder(dir);
  EXPECT_EQ(Captions(list), (std::vector<String>{"m", "a.txt", "c.txt"}));
  MakeFile(dir + "\\b.txt");
  ForceDirectories(dir + "\\b");
  list->RefreshItems();
  const std::vector<String> ascending = {"b", "m", "a.txt", "b.txt", "c.txt"};
  EXPECT_EQ(Captions(list), ascending);
  // Reversed, a new item goes where the reversed order puts it.
  list->SetSortColumn(-1);
  DeleteFileA((dir + "\\b.txt").c_str());
  list->RefreshItems();
  MakeFile(dir + "\\b.txt");
  list->RefreshItems();
  EXPECT_EQ(Captions(list), std::vector<String>(ascending.rbegin(), ascending.rend()));
}

TEST_F(ShellListTest, EnumerationEndsAndFailures) {
  String dir = MakeListFolder("ends");
  String empty = MakeShellTestFolder("list-ends-empty");
  ShowFolder(empty);
  EXPECT_EQ(list->Items()->Count(), 0);

  ShowFolder(dir);
  TPidl previous = CopyIdList(nullptr, list->FolderIdList());
  TPidl fakePidl;
  ASSERT_EQ(ShellGetIdListFromPath(empty, fakePidl), S_OK);
  TDesktopWrapper desktop;
  TEnumFolder folder;
  desktop.Bound[BytesOf(fakePidl.get())] = &folder;
  TScopedDesktop scoped(&desktop);
  TExceptionRecorder hook;
  TScopedDialogs dialogs;
  // Quiet ends: an empty list, the new folder shown.
  for (HRESULT end : {S_FALSE, HRESULT_FROM_WIN32(ERROR_NO_MORE_ITEMS), E_FAIL}) {
    folder.End = end;
    list->Folder()->SetIdList(previous.get());
    ASSERT_GT(list->Items()->Count(), 0);
    list->Folder()->SetIdList(fakePidl.get());
    EXPECT_EQ(list->Items()->Count(), 0) << std::hex << end;
    EXPECT_EQ(BytesOf(list->FolderIdList()), BytesOf(fakePidl.get()));
  }
  folder.EnumResult = E_ACCESSDENIED;
  list->Folder()->SetIdList(previous.get());
  list->Folder()->SetIdList(fakePidl.get());
  EXPECT_EQ(list->Items()->Count(), 0);
  EXPECT_TRUE(hook.Messages.empty());

  // Another code: an error, and the previous folder stays the one shown.
  folder.EnumResult = S_OK;
  folder.End = E_ACCESSDENIED;
  list->Folder()->SetIdList(previous.get());
  EXPECT_THROW(list->Folder()->SetIdList(fakePidl.get()), EOleSysError);
  EXPECT_EQ(BytesOf(list->FolderIdList()), BytesOf(previous.get()));
  // From a message it reaches the exception hook once.
  int before = folder.Enumerations;
  PostMessageA(list->Handle(), AM_DEFERREDFILL, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !hook.Messages.empty(); }));
  PumpFor(100);
  EXPECT_EQ(folder.Enumerations, before + 1);
  ASSERT_EQ(hook.Messages.size(), 1u);
  EXPECT_EQ(hook.Messages[0], Trim(SysErrorMessage(static_cast<DWORD>(E_ACCESSDENIED))));
  EXPECT_TRUE(dialogs.Dialogs.Boxes.empty());
  // The list may hold the folders: it goes before them.
  Drop();
}

// ---------------------------------------------------------------- reading on a thread

// The folder is read on a thread of its own: meanwhile the window handles
// its messages with the list empty, a refresh waits for the read, and a
// fill of another folder takes the place of the read, whose items never
// show. The items read come in the folder's order.
TEST_F(ShellListTest, TheFolderIsReadWhileTheWindowAnswers) {
  TScopedNoDetails noDetails;
  String dir = MakeListFolder("read");
  String other = MakeShellTestFolder("list-read-other");
  MakeFile(other + "\\o.txt");
  enum TMeanwhile { kNothing, kRefresh, kOtherFolder };
  const struct {
    const char* what;
    TMeanwhile meanwhile;
  } cases[] = {{"nothing", kNothing}, {"a refresh", kRefresh}, {"another folder", kOtherFolder}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShowFolder(other);
    TPidl pidl;
    ASSERT_EQ(ShellGetIdListFromPath(dir, pidl), S_OK);
    TGatedFolder gated(pidl.get());
    TDesktopWrapper desktop;
    desktop.Bound[BytesOf(pidl.get())] = &gated;
    TScopedDesktop scoped(&desktop);
    bool handled = false;
    HWND helper = AllocateHWnd([&](TMessage& m) {
      if (m.Msg != WM_APP) {
        m.Result = DefWindowProcA(nullptr, m.Msg, m.WParam, m.LParam);
        return;
      }
      handled = true;
      EXPECT_TRUE(list->Reading());
      EXPECT_EQ(list->Items()->Count(), 0);
      if (c.meanwhile == kRefresh) {
        int fills = form->ListFills;
        list->RefreshItems();
        EXPECT_EQ(form->ListFills, fills);
      } else if (c.meanwhile == kOtherFolder) {
        list->Folder()->SetPathName(other);
        EXPECT_EQ(CaptionSet(list), (std::set<String>{"o.txt"}));
      }
      gated.Go();
    });
    PostMessageA(helper, WM_APP, 0, 0);
    list->Folder()->SetIdList(pidl.get());
    DeallocateHWnd(helper);
    EXPECT_TRUE(handled);
    EXPECT_FALSE(list->Reading());
    if (c.meanwhile == kOtherFolder) {
      EXPECT_EQ(CaptionSet(list), (std::set<String>{"o.txt"}));
      EXPECT_TRUE(SameText(ShellGetPathFromIdList(list->FolderIdList()), other));
      // The overtaken read ends by itself; its items never show.
      ASSERT_TRUE(WaitUntil([&] { return gated.Enumerations == 1; }));
      PumpFor(50);
      EXPECT_EQ(CaptionSet(list), (std::set<String>{"o.txt"}));
    } else {
      EXPECT_EQ(Captions(list), (std::vector<String>{"sub", "a.txt", "b.log", "c.bin", "h.txt"}));
      EXPECT_EQ(list->Items()->Item(0)->Focused(), true);
      // The refresh asked for during the read read the folder once more.
      EXPECT_EQ(gated.Enumerations, c.meanwhile == kRefresh ? 2 : 1);
    }
    form->Show();
    SaveScreenshot(form->Handle(), c.what);
    // The list holds the gated folder: it goes before it.
    Drop();
  }
}

// A change the folder tells while the list is sorted (a click on a column
// caption), or while its fill is overtaken by another folder's, is read
// once that is over: the file made meanwhile shows.
TEST_F(ShellListTest, AChangeDuringASortOrAnOvertakenFillIsReadAfter) {
  TScopedNoDetails noDetails;
  String dir = MakeListFolder("during");
  String other = MakeShellTestFolder("list-during-other");
  MakeFile(other + "\\o.txt");
  TPidl pidl;
  ASSERT_EQ(ShellGetIdListFromPath(dir, pidl), S_OK);
  const struct {
    const char* what;
    bool sort;
  } cases[] = {{"a sort", true}, {"a fill overtaken", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    String shown = c.sort ? dir : other;
    DeleteFileA((shown + "\\new.txt").c_str());
    TScopedClock clock;
    TGatedFolder gated(pidl.get(), c.sort);
    TDesktopWrapper desktop;
    desktop.Bound[BytesOf(pidl.get())] = &gated;
    TScopedDesktop scoped(&desktop);
    Make(true);
    ShowFolder(c.sort ? dir : other);
    bool handled = false;
    HWND helper = AllocateHWnd([&](TMessage& m) {
      if (m.Msg != WM_APP) {
        m.Result = DefWindowProcA(nullptr, m.Msg, m.WParam, m.LParam);
        return;
      }
      if (handled) return;
      handled = true;
      EXPECT_TRUE(list->Reading());
      if (!c.sort) list->Folder()->SetPathName(other);
      // The change tells the list, and the refresh's time comes while the
      // sort or the first fill still runs.
      MakeFile(shown + "\\new.txt");
      EXPECT_TRUE(WaitUntil([&] { return clock.Clock.Armed(list->RefreshTimer()); }));
      clock.Clock.Advance(2000);
      EXPECT_LT(IndexOfCaption(list, "new.txt"), 0);
      gated.LetCompares();
      gated.Go();
    });
    if (c.sort) {
      gated.HeldNotice = helper;
      gated.HoldCompares();
      HWND header = list->GetHeaderHandle();
      RECT r;
      SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
      ASSERT_TRUE(Click(header, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
      EXPECT_EQ(list->SortColumn(), -1);
    } else {
      PostMessageA(helper, WM_APP, 0, 0);
      list->Folder()->SetIdList(pidl.get());
    }
    EXPECT_TRUE(handled);
    EXPECT_TRUE(WaitUntil([&] { return IndexOfCaption(list, "new.txt") >= 0 && !list->Reading(); }));
    EXPECT_TRUE(SameText(ShellGetPathFromIdList(list->FolderIdList()), shown));
    if (c.sort)
      EXPECT_EQ(FileOrder(list), (std::vector<String>{"new.txt", "h.txt", "c.bin", "b.log", "a.txt"}));
    else
      EXPECT_EQ(CaptionSet(list), (std::set<String>{"new.txt", "o.txt"}));
    SaveScreenshot(form->Handle(), c.sort ? "sort" : "overtaken");
    DeallocateHWnd(helper);
    // The list holds the gated folder: it goes before it.
    Drop();
  }
}

namespace {

// A folder (enumerated at once) that gives its item "sub" the icon of its
// item "a.txt", once the test lets the icons go.
class TIconFolder : public TGatedFolder {
 public:
  explicit TIconFolder(LPCITEMIDLIST pidl) : TGatedFolder(pidl) { Go(); }
  ~TIconFolder() override {
    Icons();
    LetGo();
    CloseHandle(icons_);
  }
  void Icons() { SetEvent(icons_); }
  HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND owner, UINT count, PCUITEMID_CHILD_ARRAY items, REFIID iid,
                                          UINT* reserved, void** out) override {
    if (count == 1 && iid == IID_IExtractIconW && ShellGetFriendlyNameFromIdList(Real(), items[0], ptfnInFolder) == "sub") {
      WaitForSingleObject(icons_, 20000);
      LPITEMIDLIST a = nullptr;
      wchar_t name[] = L"a.txt";
      if (FAILED(Real()->ParseDisplayName(nullptr, nullptr, name, nullptr, &a, nullptr))) return E_FAIL;
      LPCITEMIDLIST item = a;
      HRESULT hr = Real()->GetUIObjectOf(owner, 1, &item, iid, reserved, out);
      ShellMemFree(a);
      return hr;
    }
    return TGatedFolder::GetUIObjectOf(owner, count, items, iid, reserved, out);
  }

 private:
  HANDLE icons_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

int RowIcon(TPTCustomShellList* list, int row) {
  LVITEMA it{};
  it.mask = LVIF_IMAGE;
  it.iItem = row;
  SendMessageA(list->Handle(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  return it.iImage;
}

}  // namespace

// A folder row's icon is asked on a thread of its own (the shell may
// search the folder for its desktop.ini): meanwhile the row shows the
// plain folder icon, then the icon its folder gives; a file's comes at
// once.
TEST_F(ShellListTest, AFolderRowsIconComesFromAThread) {
  String dir = MakeListFolder("icons");
  TPidl pidl;
  ASSERT_EQ(ShellGetIdListFromPath(dir, pidl), S_OK);
  TIconFolder folder(pidl.get());
  TDesktopWrapper desktop;
  desktop.Bound[BytesOf(pidl.get())] = &folder;
  TScopedDesktop scoped(&desktop);
  ShowFolder(dir);
  int sub = IndexOfCaption(list, "sub"), a = IndexOfCaption(list, "a.txt");
  ASSERT_GE(sub, 0);
  ASSERT_GE(a, 0);
  TPidl subPidl, aPidl;
  ASSERT_EQ(ShellGetIdListFromPath(dir + "\\sub", subPidl), S_OK);
  ASSERT_EQ(ShellGetIdListFromPath(dir + "\\a.txt", aPidl), S_OK);
  int plainFolder = ShellGetIconIndex(subPidl.get(), SHGFI_SMALLICON);
  int text = ShellGetIconIndex(aPidl.get(), SHGFI_SMALLICON);
  ASSERT_NE(plainFolder, text);
  EXPECT_EQ(RowIcon(list, a), text);
  EXPECT_EQ(RowIcon(list, sub), plainFolder);
  PumpFor(100);
  EXPECT_EQ(RowIcon(list, sub), plainFolder);
  folder.Icons();
  EXPECT_TRUE(WaitUntil([&] { return RowIcon(list, sub) == text; }));
  SaveScreenshot(form->Handle());
  // The list holds the folder: it goes before it.
  Drop();
}

// A few new items go into a long list in order each at its place, in
// either direction; after a rename (the order may be broken) the list is
// sorted again.
TEST_F(ShellListTest, ARefreshSortsAFewNewItemsIntoALongList) {
  String dir = MakeShellTestFolder("list-sortinto");
  // f00.txt, f02.txt .. f38.txt.
  auto name = [](int i) { return String("f") + char('0' + i / 10) + char('0' + i % 10) + ".txt"; };
  for (int i = 0; i < 40; i += 2) MakeFile(dir + "\\" + name(i));
  const struct {
    const char* what;
    int sortColumn;
    bool renameFirst;
  } cases[] = {{"ascending", 1, false}, {"descending", -1, false}, {"after a rename", 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShowFolder(dir);
    list->SetSortColumn(c.sortColumn);
    list->FillItems();
    if (c.renameFirst) {
      // "f00.txt" renamed "f99.txt" stays where it was until the list sorts.
      list->SetFocus();
      TListItem* first = list->Items()->Item(0);
      ASSERT_TRUE(first->EditCaption());
      HWND edit = reinterpret_cast<HWND>(SendMessageA(list->Handle(), LVM_GETEDITCONTROL, 0, 0));
      ASSERT_NE(edit, nullptr);
      SetWindowTextA(edit, "f99.txt");
      SendMessageA(list->Handle(), LVM_EDITLABELA, static_cast<WPARAM>(-1), 0);
      ASSERT_TRUE(WaitUntil([&] { return !list->IsEditing(); }));
      ASSERT_EQ(list->Items()->Item(0)->Caption(), "f99.txt");
    }
    MakeFile(dir + "\\f13.txt");
    MakeFile(dir + "\\f27.txt");
    list->RefreshItems();
    std::vector<String> want;
    for (int i = 0; i < 40; i += 2) want.push_back(name(c.renameFirst && i == 0 ? 99 : i));
    want.push_back("f13.txt");
    want.push_back("f27.txt");
    std::sort(want.begin(), want.end());
    if (c.sortColumn < 0) std::reverse(want.begin(), want.end());
    EXPECT_EQ(Captions(list), want);
    DeleteFileA((dir + "\\f13.txt").c_str());
    DeleteFileA((dir + "\\f27.txt").c_str());
    if (c.renameFirst) MoveFileA((dir + "\\f99.txt").c_str(), (dir + "\\f00.txt").c_str());
  }
}

// Files removed from outside and others made, many at once: a refresh takes
// the rows gone away together and sorts the new ones in together; the rows
// left keep their selection and the focus.
TEST_F(ShellListTest, ARefreshOfManyChangesKeepsTheSelection) {
  TScopedNoDetails noDetails;
  String dir = MakeShellTestFolder("list-many");
  auto name = [](int i) { return String("f") + IntToStr(1000 + i) + ".txt"; };
  for (int i = 0; i < 300; i += 2) MakeFile(dir + "\\" + name(i));
  ShowFolder(dir);
  ASSERT_EQ(list->Items()->Count(), 150);
  auto item = [&](int i) { return list->Items()->Item(IndexOfCaption(list, name(i))); };
  TListItem* kept = item(4);
  TListItem* focused = item(200);
  kept->SetSelected(true);
  item(10)->SetSelected(true);
  focused->SetFocused(true);
  std::vector<String> want;
  for (int i = 0; i < 300; ++i) {
    bool removed = i % 2 == 0 && i % 10 == 0 && i != 200;
    if (removed) DeleteFileA((dir + "\\" + name(i)).c_str());
    if (i % 2 == 1 && i % 30 == 1) MakeFile(dir + "\\" + name(i));
    if ((i % 2 == 0 && !removed) || (i % 2 == 1 && i % 30 == 1)) want.push_back(name(i));
  }
  list->RefreshItems();
  EXPECT_EQ(Captions(list), want);
  EXPECT_EQ(list->SelCount(), 1);
  EXPECT_TRUE(kept->Selected());
  EXPECT_EQ(list->ItemFocused(), focused);
  kept->MakeVisible();
  SaveScreenshot(form->Handle());
}

// ---------------------------------------------------------------- device changes

TEST_F(ShellListTest, ADeviceChangeRefillsMyComputerOnly) {
  String dir = MakeListFolder("device");
  ShowFolder(dir);
  TOwned<TShellForm> drives(new TShellForm(TShellForm::kList, "Drives"));
  drives->Show();
  drives->List->Folder()->SetCSIDL(csidlDrives);
  ASSERT_GT(drives->List->Items()->Count(), 0);
  HWND fanOut = PTDeviceChangeHandler()->Handle();
  const struct {
    WPARAM event;
    int driveFills;
  } rows[] = {{DBT_DEVICEARRIVAL, 1}, {DBT_DEVICEREMOVECOMPLETE, 1}, {DBT_DEVNODES_CHANGED, 0}};
  for (const auto& r : rows) {
    int onDrives = drives->ListFills, onT = form->ListFills;
    SendMessageA(fanOut, WM_DEVICECHANGE, r.event, 0);
    // The relay posts the event on to the lists: handled with what is queued
    // (a pump for a time may end before it on a loaded machine).
    ProcessQueuedMessages();
    EXPECT_EQ(drives->ListFills, onDrives + r.driveFills) << r.event;
    EXPECT_EQ(form->ListFills, onT) << r.event;
  }
}

// ---------------------------------------------------------------- drag and drop

TEST_F(ShellListTest, TheDataObjectOfTheSelection) {
  String dir = MakeListFolder("data");
  ShowFolder(dir);
  // Nothing selected: no formats.
  list->ClearSelection();
  {
    TComPtr<IDataObject> none = list->CreateDataObject();
    FORMATETC hdrop{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_NE(none->QueryGetData(&hdrop), S_OK);
    TComPtr<IEnumFORMATETC> formats;
    ASSERT_EQ(none->EnumFormatEtc(DATADIR_GET, formats.Put()), S_OK);
    FORMATETC f{};
    EXPECT_EQ(formats->Next(1, &f, nullptr), S_FALSE);
  }
  std::vector<int> chosen = {IndexOfCaption(list, "b.log"), IndexOfCaption(list, "c.bin"),
                             IndexOfCaption(list, "sub")};
  for (int i : chosen) list->Items()->Item(i)->SetSelected(true);
  std::vector<int> order;
  for (TListItem* it = list->GetNextItem(nullptr, sdAll, {isSelected}); it;
       it = list->GetNextItem(it, sdAll, {isSelected}))
    order.push_back(it->Index());
  ASSERT_EQ(order.size(), 3u);

  TComPtr<IDataObject> data = list->CreateDataObject();
  TShellIDList ids;
  ASSERT_TRUE(ReadShellIDList(data.Get(), ids));
  EXPECT_EQ(BytesOf(ids.Parent.get()), BytesOf(list->FolderIdList()));
  ASSERT_EQ(ids.Children.size(), 3u);
  FORMATETC hdrop{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM first{}, second{};
  ASSERT_EQ(data->GetData(&hdrop, &first), S_OK);
  ASSERT_EQ(data->GetData(&hdrop, &second), S_OK);
  EXPECT_NE(first.hGlobal, second.hGlobal);  // a new block for every call
  ASSERT_EQ(GlobalSize(first.hGlobal), GlobalSize(second.hGlobal));
  {
    void* a = GlobalLock(first.hGlobal);
    void* b = GlobalLock(second.hGlobal);
    EXPECT_EQ(std::memcmp(a, b, GlobalSize(first.hGlobal)), 0);
    GlobalUnlock(first.hGlobal);
    GlobalUnlock(second.hGlobal);
  }
  ASSERT_EQ(DragQueryFileW(static_cast<HDROP>(first.hGlobal), 0xFFFFFFFF, nullptr, 0), 3u);
  for (UINT i = 0; i < 3; ++i) {
    TPTShListData* d = list->GetShListData(order[i]);
    EXPECT_EQ(BytesOf(ids.Children[i].get()), BytesOf(d->RelPidl())) << i;
    wchar_t path[MAX_PATH] = {};
    DragQueryFileW(static_cast<HDROP>(first.hGlobal), i, path, MAX_PATH);
    EXPECT_EQ(WideToString(path), d->GetPathName()) << i;
  }
  ReleaseStgMedium(&first);
  ReleaseStgMedium(&second);
  TComPtr<IEnumFORMATETC> formats;
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, formats.Put()), E_NOTIMPL);
  EXPECT_EQ(formats.Get(), nullptr);
  EXPECT_EQ(data->SetData(&hdrop, &first, FALSE), E_NOTIMPL);
}

TEST_F(ShellListTest, TheDropTargetFollowsTheOptionAndTheWindow) {
  String dir = MakeListFolder("target");
  ShowFolder(dir);
  HWND wnd = list->Handle();
  TPTForwardingDropTarget* target = list->DropTarget();
  ASSERT_NE(target, nullptr);
  TComPtr<IDropTarget> probe(new TPTForwardingDropTarget(nullptr));
  auto registered = [&] {
    // Registering another target fails while the list's is there.
    HRESULT hr = RegisterDragDrop(wnd, probe.Get());
    if (SUCCEEDED(hr)) RevokeDragDrop(wnd);
    return hr == DRAGDROP_E_ALREADYREGISTERED;
  };
  EXPECT_TRUE(registered());
  list->SetOptions(list->Options() - ptsloOleDrop);
  EXPECT_EQ(list->DropTarget(), nullptr);
  EXPECT_FALSE(registered());
  list->SetOptions(list->Options() + ptsloOleDrop);
  ASSERT_NE(list->DropTarget(), nullptr);
  EXPECT_TRUE(registered());

  // A drag that never entered has nothing to drop (scrolling is offered).
  TComPtr<IDropTarget> held = TComPtr<IDropTarget>::Share(list->DropTarget());
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(held->DragOver(MK_LBUTTON, POINTL{10, 10}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_SCROLL));
  // Held past the list's end: nothing reaches the freed list.
  Drop();
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(held->DragOver(MK_LBUTTON, POINTL{10, 10}, &effect), E_UNEXPECTED);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(held->Drop(nullptr, MK_LBUTTON, POINTL{10, 10}, &effect), E_UNEXPECTED);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(held->DragLeave(), E_UNEXPECTED);
}

TEST_F(ShellListTest, WithoutOleDragTheClassLibrarysDragStarts) {
  String dir = MakeListFolder("drag");
  Make();
  list->SetOptions(list->Options() - ptsloOleDrag);
  list->SetDragMode(dmAutomatic);
  int starts = 0;
  list->OnStartDrag = [&](TObject*, TDragObject*&) { ++starts; };
  ShowFolder(dir);
  TRect r = list->Items()->Item(IndexOfCaption(list, "a.txt"))->DisplayRect(drLabel);
  POINT from{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ASSERT_TRUE(Drag(list->Handle(), from, POINT{from.x + 60, from.y + 120}));
  PumpFor(100);
  EXPECT_EQ(starts, 1);
  Drop();
}
