// The listing parsers: rows of the directory and file lists from listing lines.
#include "application/connections/Parser2.h"

#include <string_view>
#include <utility>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view s, size_t from, size_t to) {
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i)
    if (!IsDigit(s[i])) return false;
  return true;
}

struct TWord {
  size_t Begin, End;  // in the line
};

// The line as listed without its line end: a trailing CR (and LF) only.
std::string_view WithoutLineEnd(std::string_view line) {
  size_t n = line.size();
  if (n > 0 && line[n - 1] == '\n') --n;
  if (n > 0 && line[n - 1] == '\r') --n;
  return line.substr(0, n);
}

// The words of a line up to a limit, separated by blanks (and other
// characters up to 32, which the listing has no business holding between
// columns); nothing is copied.
class TLine {
 public:
  static constexpr int kLimit = 16;
  explicit TLine(std::string_view text) : text_(text) {
    size_t i = 0;
    while (count_ < kLimit) {
      while (i < text_.size() && static_cast<unsigned char>(text_[i]) <= ' ') ++i;
      if (i >= text_.size()) break;
      size_t b = i;
      while (i < text_.size() && static_cast<unsigned char>(text_[i]) > ' ') ++i;
      words_[count_++] = {b, i};
    }
  }
  int Count() const { return count_; }
  std::string_view Word(int k) const { return text_.substr(words_[k].Begin, words_[k].End - words_[k].Begin); }
  const TWord& At(int k) const { return words_[k]; }
  // From the start of word a to the end of word b, blank runs as listed.
  std::string Span(int a, int b) const {
    return std::string(text_.substr(words_[a].Begin, words_[b].End - words_[a].Begin));
  }
  // What follows word k after exactly one separating character.
  std::string After(int k) const {
    size_t from = words_[k].End + 1;
    return from < text_.size() ? std::string(text_.substr(from)) : std::string();
  }
  std::string_view Text() const { return text_; }

 private:
  std::string_view text_;
  TWord words_[kLimit];
  int count_ = 0;
};

bool IsNumber(const TLine& l, int k) { return AllDigits(l.Text(), l.At(k).Begin, l.At(k).End); }

// 1 to 31.
bool IsDay(const TLine& l, int k) {
  std::string_view w = l.Word(k);
  if (w.size() > 2 || !AllDigits(w, 0, w.size())) return false;
  int d = 0;
  for (char c : w) d = d * 10 + (c - '0');
  return d >= 1 && d <= 31;
}

// "2003", "9:05", "12:30".
bool IsYearOrTime(const TLine& l, int k) {
  std::string_view w = l.Word(k);
  if (w.size() == 4 && AllDigits(w, 0, 4)) return true;
  size_t colon = w.find(':');
  return colon != std::string_view::npos && (colon == 1 || colon == 2) && w.size() == colon + 3 &&
         AllDigits(w, 0, colon) && AllDigits(w, colon + 1, w.size());
}

// "2003-01-12".
bool IsIsoDate(const TLine& l, int k) {
  std::string_view w = l.Word(k);
  return w.size() == 10 && w[4] == '-' && w[7] == '-' && AllDigits(w, 0, 4) && AllDigits(w, 5, 7) &&
         AllDigits(w, 8, 10);
}

// "12:30" or "12:30:59" (with fractions).
bool IsIsoTime(const TLine& l, int k) {
  std::string_view w = l.Word(k);
  return w.size() >= 5 && AllDigits(w, 0, 2) && w[2] == ':' && AllDigits(w, 3, 5) &&
         (w.size() == 5 || w[5] == ':');
}

// The size before a date word at k: a number, or a device's "major, minor"
// (one word or two). first: the word the size starts at.
bool SizeBefore(const TLine& l, int k, int& first) {
  if (k < 1) return false;
  if (IsNumber(l, k - 1)) {
    first = k - 1;
    if (k >= 3) {
      std::string_view prev = l.Word(k - 2);
      if (prev.size() >= 2 && prev.back() == ',' && AllDigits(prev, 0, prev.size() - 1)) first = k - 2;
    }
    return true;
  }
  std::string_view w = l.Word(k - 1);
  size_t comma = w.find(',');
  if (comma != std::string_view::npos && AllDigits(w, 0, comma) && AllDigits(w, comma + 1, w.size())) {
    first = k - 1;
    return true;
  }
  return false;
}

struct TColumns {
  std::string Perms, Size, Date, Name;
  bool Ok = false;
};

// perms ... size date name: the date anchored on its month name or ISO form,
// else after fixedCount columns.
TColumns SplitUnixLine(std::string_view line, int fixedCount) {
  TColumns c;
  TLine l(line);
  if (l.Count() < 2) return c;
  c.Perms = std::string(l.Word(0));
  for (int k = 2; k < l.Count(); ++k) {
    int sizeFrom = 0;
    if (GetMonthIndex(l.Word(k)) > 0 && k + 2 < l.Count() && IsDay(l, k + 1) && IsYearOrTime(l, k + 2) &&
        SizeBefore(l, k, sizeFrom)) {
      c.Size = l.Span(sizeFrom, k - 1);
      c.Date = l.Span(k, k + 2);
      c.Name = l.After(k + 2);
      c.Ok = true;
      return c;
    }
    if (IsIsoDate(l, k) && k + 1 < l.Count() && IsIsoTime(l, k + 1) && SizeBefore(l, k, sizeFrom)) {
      c.Size = l.Span(sizeFrom, k - 1);
      c.Date = l.Span(k, k + 1);
      c.Name = l.After(k + 1);
      c.Ok = true;
      return c;
    }
  }
  // No date found: fixed columns, the date three words.
  int dateFrom = fixedCount;
  if (l.Count() <= dateFrom + 2) return c;
  c.Size = std::string(l.Word(fixedCount - 1));
  c.Date = l.Span(dateFrom, dateFrom + 2);
  c.Name = l.After(dateFrom + 2);
  c.Ok = true;
  return c;
}

bool IsDots(const std::string& name) { return name == "." || name == ".."; }

TDirRow UpRow() {
  TDirRow r;
  r.Kind = dekUp;
  r.Caption = r.Name = "..";
  r.Image = kDirImageUp;
  return r;
}

// The row of one listed line, if it makes one.
void AddColumnsRow(TDirRows& rows, std::string_view raw, int fixedCount) {
  std::string_view line = WithoutLineEnd(raw);
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return;
  if (line.compare(start, 5, "total") == 0) return;
  TColumns c = SplitUnixLine(line, fixedCount);
  if (!c.Ok || c.Name.empty()) return;
  TDirRow r;
  r.Size = std::move(c.Size);
  r.Date = std::move(c.Date);
  r.Permissions = c.Perms;
  r.Caption = c.Name;
  r.Name = std::move(c.Name);
  switch (c.Perms[0]) {
    case 'd':
      if (IsDots(r.Name)) return;
      r.Kind = dekDirectory;
      r.Image = kDirImageDirectory;
      rows.Directories.push_back(std::move(r));
      break;
    case 'l': {
      size_t arrow = r.Name.find(" -> ");
      if (arrow != std::string::npos) {
        r.Target = r.Name.substr(arrow + 4);
        r.Name.resize(arrow);
      }
      if (r.Name.empty() || IsDots(r.Name)) return;
      r.Kind = dekLink;
      r.Image = kDirImageLink;
      rows.Directories.push_back(std::move(r));
      break;
    }
    default:
      if (IsDots(r.Name)) return;
      r.Kind = dekFile;
      rows.Files.push_back(std::move(r));
      break;
  }
}

TDirRows ParseColumns(const std::vector<std::string>& lines, int fixedCount) {
  TDirRows rows;
  rows.Directories.push_back(UpRow());
  for (const std::string& raw : lines) AddColumnsRow(rows, raw, fixedCount);
  return rows;
}

TDirRows ParseConverted(const std::vector<std::string>& lines, unsigned char format, const TFtpDate* today) {
  std::vector<std::string> names = lines, sizes, markers, dates, times, links;
  unsigned char flag = format;
  FTP_ConvertLines(names, sizes, markers, dates, times, links, flag, today);
  TDirRows rows;
  rows.Directories.push_back(UpRow());
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty() || IsDots(names[i])) continue;
    TDirRow r;
    r.Caption = r.Name = names[i];
    r.Target = links[i];
    r.Size = sizes[i];
    r.Date = times[i].empty() ? dates[i] : dates[i] + " " + times[i];
    r.Permissions = markers[i];
    if (!markers[i].empty() || !links[i].empty()) {
      r.Kind = links[i].empty() ? dekDirectory : dekLink;
      r.Image = kDirImageDirectory;
      rows.Directories.push_back(std::move(r));
    } else {
      r.Kind = dekFile;
      rows.Files.push_back(std::move(r));
    }
  }
  return rows;
}

}  // namespace

TDirParserKind ConnectionParserKind(int serverType) {
  switch (serverType) {
    case 1:
      return dpApple;
    case 2:
      return dpDos;
    case 3:
      return dpMultiNet;
    case 4:
      return dpAS400;
    case 5:
      return dpOther;
    default:
      return dpUnix;
  }
}

TDirRows ParseListingRows(TDirParserKind kind, const std::vector<std::string>& lines, const TFtpDate* today) {
  switch (kind) {
    case dpApple:
      return ParseColumns(lines, 4);
    case dpDos:
      return ParseConverted(lines, lfDos, today);
    case dpMultiNet:
      return ParseConverted(lines, lfVms, today);
    case dpAS400:
      return ParseConverted(lines, lfAs400, today);
    case dpOther:
      return ParseConverted(lines, lfNone, today);
    case dpUnix:
    default:
      return ParseColumns(lines, 5);
  }
}

// ---------------------------------------------------------------- TListingParser

TListingParser::TListingParser(TDirParserKind kind, const TFtpDate* today) : kind_(kind) {
  if (today) {
    today_ = *today;
    hasToday_ = true;
  }
  columns_ = kind == dpUnix ? 5 : kind == dpApple ? 4 : 0;
  if (columns_) rows_.Directories.push_back(UpRow());
}

void TListingParser::Feed(const char* data, size_t size) {
  for (size_t i = 0; i < size;) {
    if (afterCr_) {
      afterCr_ = false;
      if (data[i] == '\n') {
        ++i;
        continue;
      }
    }
    size_t e = i;
    while (e < size && data[e] != '\r' && data[e] != '\n') ++e;
    line_.append(data + i, e - i);
    if (e == size) break;
    afterCr_ = data[e] == '\r';
    EndLine();
    i = e + 1;
  }
}

void TListingParser::EndLine() {
  if (columns_)
    AddColumnsRow(rows_, line_, columns_);
  else
    lines_.push_back(line_);
  line_.clear();
}

void TListingParser::Finish() {
  if (finished_) return;
  finished_ = true;
  if (!line_.empty()) EndLine();
  if (!columns_) {
    rows_ = ParseListingRows(kind_, lines_, hasToday_ ? &today_ : nullptr);
    lines_.clear();
  }
}

#ifndef NEMBRA_PARSER2_CORE

#include <shellapi.h>

#include <map>
#include <memory>

TDirParser* DirParser = nullptr;

namespace {

// Owns the item data of one list view's parsed rows, in blocks; freed with
// the view.
class TDirItemStore : public TComponent {
 public:
  using TComponent::TComponent;
  void Clear() { blocks_.clear(); }
  void Adopt(std::unique_ptr<TDirItemData[]> block, size_t count) {
    if (!count) return;
    const TDirItemData* first = block.get();
    blocks_.emplace(first, TBlock{std::move(block), count});
  }
  // Data of items this store made.
  bool Owns(const void* p) const {
    auto* d = static_cast<const TDirItemData*>(p);
    auto it = blocks_.upper_bound(d);
    if (it == blocks_.begin()) return false;
    --it;
    auto offset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(it->first);
    return offset < it->second.Count * sizeof(TDirItemData) && offset % sizeof(TDirItemData) == 0;
  }

 private:
  struct TBlock {
    std::unique_ptr<TDirItemData[]> Data;
    size_t Count;
  };
  std::map<const TDirItemData*, TBlock, std::less<>> blocks_;
};

TDirItemStore* StoreOf(TCustomListView* view) {
  for (int i = 0; i < view->ComponentCount(); ++i)
    if (auto* s = dynamic_cast<TDirItemStore*>(view->Components(i))) return s;
  return new TDirItemStore(view);
}

String ExtensionKey(const String& name) {
  size_t dot = name.rfind('.');
  return dot == String::npos ? String() : LowerCase(name.substr(dot));
}

std::vector<String> SubItemsOf(const TDirRow& r) {
  if (r.Kind == dekUp) return {};
  return {r.Size, r.Date, r.Permissions};
}

void AddTo(TCustomListView* view, const std::vector<TDirRow>& rows, TDirParser* parser, bool files) {
  if (!view || rows.empty()) return;
  TDirItemStore* store = StoreOf(view);
  if (view->Items()->Count() == 0) store->Clear();
  std::unique_ptr<TDirItemData[]> block(new TDirItemData[rows.size()]);
  TListItemMaker made(view->Items());
  for (size_t i = 0; i < rows.size(); ++i) {
    const TDirRow& r = rows[i];
    TDirItemData& data = block[i];
    data.Kind = r.Kind;
    data.Name = r.Name;
    data.Target = r.Target;
    made.Add(r.Caption, SubItemsOf(r), files ? parser->GetFileIconIndex(r.Name) : r.Image, &data);
  }
  store->Adopt(std::move(block), rows.size());
  view->Items()->AddMade(made);
}

}  // namespace

TDirParser::TDirParser(TComponent* owner) : TComponent(owner) {
  SetName("DirParser");
  ImageList1 = new TImageList(this);
  ImageList1->SetName("ImageList1");
  ImageList2 = new TImageList(this);
  ImageList2->SetName("ImageList2");
  InitSystemImageLists();
}

void TDirParser::InitSystemImageLists() {
  SHFILEINFOA info{};
  auto small = SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SHELLICONSIZE | SHGFI_SMALLICON);
  if (small) {
    ImageList1->SetShareImages(true);
    ImageList1->SetHandle(reinterpret_cast<HIMAGELIST>(small));
  }
  auto large = SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SHELLICONSIZE);
  if (large) {
    ImageList2->SetShareImages(true);
    ImageList2->SetHandle(reinterpret_cast<HIMAGELIST>(large));
  }
}

int TDirParser::GetFileIconIndex(const String& fileName) {
  String key = ExtensionKey(fileName);
  auto found = icons_.find(key);
  if (found != icons_.end()) return found->second;
  SHFILEINFOA info{};
  int index = 0;
  if (SHGetFileInfoA(fileName.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                     SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SHELLICONSIZE))
    index = info.iIcon;
  icons_.emplace(key, index);
  return index;
}

void TDirParser::AddRows(const TDirRows& rows, TCustomListView* dirs, TCustomListView* files) {
  AddTo(dirs, rows.Directories, this, false);
  AddTo(files, rows.Files, this, true);
}

// ---------------------------------------------------------------- TDirItemsMaker

TDirItemsMaker::TDirItemsMaker(TCustomListView* dirs, TCustomListView* files)
    : dirsView_(dirs), filesView_(files), dirs_(dirs->Items()), files_(files->Items()) {}

TDirItemsMaker::~TDirItemsMaker() = default;

TDirItemData* TDirItemsMaker::NewData(std::vector<TBlock>& blocks, const TDirRow& r) {
  if (blocks.empty() || blocks.back().Used == kBlock)
    blocks.push_back({std::unique_ptr<TDirItemData[]>(new TDirItemData[kBlock]), 0});
  TDirItemData& d = blocks.back().Data[blocks.back().Used++];
  d.Kind = r.Kind;
  d.Name = r.Name;
  d.Target = r.Target;
  return &d;
}

void TDirItemsMaker::Make(TDirRows& rows) {
  for (; dirsMade_ < rows.Directories.size(); ++dirsMade_) {
    TDirRow& r = rows.Directories[dirsMade_];
    dirs_.Add(std::move(r.Caption), SubItemsOf(r), r.Image, NewData(dirBlocks_, r));
  }
  for (; filesMade_ < rows.Files.size(); ++filesMade_) {
    TDirRow& r = rows.Files[filesMade_];
    String key = ExtensionKey(r.Name);
    auto found = extensions_.find(key);
    if (found == extensions_.end()) {
      found = extensions_.emplace(key, static_cast<uint32_t>(extensionNames_.size())).first;
      extensionNames_.push_back(r.Name);
    }
    fileExtensions_.push_back(found->second);
    files_.Add(std::move(r.Caption), SubItemsOf(r), 0, NewData(fileBlocks_, r));
  }
}

void TDirItemsMaker::ReorderFiles(const std::vector<size_t>& order) {
  files_.Reorder(order);
  std::vector<uint32_t> ext;
  ext.reserve(order.size());
  for (size_t i : order) ext.push_back(fileExtensions_[i]);
  fileExtensions_ = std::move(ext);
}

void TDirItemsMaker::AddTo(TDirParser* parser) {
  // Icons by extension: the shell is asked once for each.
  std::vector<int> icons;
  icons.reserve(extensionNames_.size());
  for (const String& name : extensionNames_) icons.push_back(parser ? parser->GetFileIconIndex(name) : 0);
  for (size_t i = 0; i < files_.Count(); ++i) files_.SetImageIndex(i, icons[fileExtensions_[i]]);
  for (auto [view, blocks] : {std::pair{dirsView_, &dirBlocks_}, std::pair{filesView_, &fileBlocks_}}) {
    TDirItemStore* store = StoreOf(view);
    if (view->Items()->Count() == 0) store->Clear();
    for (TBlock& b : *blocks) store->Adopt(std::move(b.Data), b.Used);
    blocks->clear();
  }
  dirsView_->Items()->AddMade(dirs_);
  filesView_->Items()->AddMade(files_);
}

const TDirItemData* TDirParser::ItemData(const TListItem* item) {
  if (!item || !item->Data()) return nullptr;
  TCustomListView* view = item->ListView();
  for (int i = 0; i < view->ComponentCount(); ++i)
    if (auto* s = dynamic_cast<TDirItemStore*>(view->Components(i)))
      return s->Owns(item->Data()) ? static_cast<const TDirItemData*>(item->Data()) : nullptr;
  return nullptr;
}

void TDirParser::FreeItemData(TCustomListView* view) {
  if (view->Items()->Count() != 0) return;
  for (int i = 0; i < view->ComponentCount(); ++i)
    if (auto* s = dynamic_cast<TDirItemStore*>(view->Components(i))) s->Clear();
}

void TDirParser::Parse(TDirParserKind kind, TStrings* lines, TCustomListView* dirs, TCustomListView* files) {
  std::vector<std::string> text;
  if (lines) {
    text.reserve(static_cast<size_t>(lines->Count()));
    for (int i = 0; i < lines->Count(); ++i) text.push_back(lines->Get(i));
  }
  AddRows(ParseListingRows(kind, text), dirs, files);
}

void TDirParser::ParseUnixListing(TStrings* lines, TCustomListView* dirs, TCustomListView* files) {
  Parse(dpUnix, lines, dirs, files);
}
void TDirParser::ParseAppleListing(TStrings* lines, TCustomListView* dirs, TCustomListView* files) {
  Parse(dpApple, lines, dirs, files);
}
void TDirParser::ParseDosListing(TStrings* lines, TCustomListView* dirs, TCustomListView* files) {
  Parse(dpDos, lines, dirs, files);
}
void TDirParser::ParseMultiNetListing(TStrings* lines, TCustomListView* dirs, TCustomListView* files) {
  Parse(dpMultiNet, lines, dirs, files);
}
void TDirParser::ParseAS400Listing(TStrings* lines, TCustomListView* dirs, TCustomListView* files) {
  Parse(dpAS400, lines, dirs, files);
}
void TDirParser::ParseOtherListing(TStrings* lines, TCustomListView* dirs, TCustomListView* files) {
  Parse(dpOther, lines, dirs, files);
}

TDirParser::TParseMethod TDirParser::ConnectionParser(int serverType) {
  switch (ConnectionParserKind(serverType)) {
    case dpApple:
      return &TDirParser::ParseAppleListing;
    case dpDos:
      return &TDirParser::ParseDosListing;
    case dpMultiNet:
      return &TDirParser::ParseMultiNetListing;
    case dpAS400:
      return &TDirParser::ParseAS400Listing;
    case dpOther:
      return &TDirParser::ParseOtherListing;
    case dpUnix:
    default:
      return &TDirParser::ParseUnixListing;
  }
}

#endif
