// The listing parsers: the lines of a remote directory listing become the
// rows of a connection's directory list and file list, by the parser of
// the profile's server type.
//
// The rows are made in plain C++ (the core); TDirParser adds them to the
// list views with their images and item data. Defining
// NEMBRA_PARSER2_CORE leaves the views out, so the core also builds outside
// the Windows tree.
#pragma once

#include <string>
#include <vector>

#include "application/connections/Ftpcommon.h"

// What a row stands for.
enum TDirEntryKind { dekUp, dekDirectory, dekLink, dekFile };

// Images of the directory list (the caller's small image list).
constexpr int kDirImageDirectory = 2;
constexpr int kDirImageUp = 3;
constexpr int kDirImageLink = 4;

struct TDirRow {
  TDirEntryKind Kind = dekFile;
  // As shown: a Unix link keeps " -> target".
  std::string Caption;
  // The entry's own name, exactly as the server gave it, and a link's target.
  std::string Name;
  std::string Target;
  // The sub-items: Size, Date, Permissions (the converter parsers: the
  // directory marker).
  std::string Size, Date, Permissions;
  // In the directory list; -1 in the file list (the name's system icon).
  int Image = -1;
};

struct TDirRows {
  std::vector<TDirRow> Directories;  // ".." first
  std::vector<TDirRow> Files;
};

// The six parsers, in the order of the server types.
enum TDirParserKind { dpUnix, dpApple, dpDos, dpMultiNet, dpAS400, dpOther };

// The parser a connection window uses for a profile's server type (0..5);
// every other value takes the Unix parser.
TDirParserKind ConnectionParserKind(int serverType);

// Rows of a listing. Unix and Apple lines are split by columns: the date is
// found by its month name (or an ISO date) after a numeric size or a
// device's "major, minor", else after five (Apple: four) columns; the name
// is the rest of the line after the one blank that follows the date. The
// other four go through FTP_ConvertLines. Entries "." and "..", "total"
// lines and lines that give no name make no row.
TDirRows ParseListingRows(TDirParserKind kind, const std::vector<std::string>& lines,
                          const TFtpDate* today = nullptr);

// A listing parsed as its bytes arrive: lines end at CR, LF or CR LF (as
// one); Unix and Apple lines become rows as each ends, the other formats'
// all at Finish. The rows are those ParseListingRows gives for the lines.
class TListingParser {
 public:
  explicit TListingParser(TDirParserKind kind, const TFtpDate* today = nullptr);
  void Feed(const char* data, size_t size);
  // The last line, if it has no line end, and the other formats' rows.
  void Finish();
  TDirRows& Rows() { return rows_; }

 private:
  void EndLine();
  TDirParserKind kind_;
  TFtpDate today_{};
  bool hasToday_ = false;
  int columns_ = 0;
  TDirRows rows_;
  std::string line_;
  std::vector<std::string> lines_;
  bool afterCr_ = false;
  bool finished_ = false;
};

#ifndef NEMBRA_PARSER2_CORE
#include <map>
#include <memory>

#include "classlib/Imglist.h"
#include "classlib/Listview.h"

// The data of an item a parser added (TListItem::Data).
struct TDirItemData {
  TDirEntryKind Kind = dekFile;
  String Name;
  String Target;
};

class TDirParser : public TComponent {
 public:
  explicit TDirParser(TComponent* owner);

  // The shell's small and large system image lists, shared (never destroyed
  // here); every remote file list shows its icons from them.
  TImageList* ImageList1;
  TImageList* ImageList2;

  // Each adds the rows of lines to the directory list (".." first) and the
  // file list; the caller empties both before and turns their redrawing off
  // and on around the call.
  void ParseUnixListing(TStrings* lines, TCustomListView* dirs, TCustomListView* files);
  void ParseAppleListing(TStrings* lines, TCustomListView* dirs, TCustomListView* files);
  void ParseDosListing(TStrings* lines, TCustomListView* dirs, TCustomListView* files);
  void ParseMultiNetListing(TStrings* lines, TCustomListView* dirs, TCustomListView* files);
  void ParseAS400Listing(TStrings* lines, TCustomListView* dirs, TCustomListView* files);
  void ParseOtherListing(TStrings* lines, TCustomListView* dirs, TCustomListView* files);

  using TParseMethod = void (TDirParser::*)(TStrings*, TCustomListView*, TCustomListView*);
  // The parser of a server type for the connection window.
  static TParseMethod ConnectionParser(int serverType);

  // The system image list index of a file name (by its extension, no disk
  // access); 0 when the shell gives none. Kept per lower-case extension.
  int GetFileIconIndex(const String& fileName);
  void InitSystemImageLists();

  // Adds rows to the views (dirs or files may be nullptr).
  void AddRows(const TDirRows& rows, TCustomListView* dirs, TCustomListView* files);
  // The data of an item a parser added; nullptr for any other.
  static const TDirItemData* ItemData(const TListItem* item);
  // Frees the item data of a view that holds no items any more.
  static void FreeItemData(TCustomListView* view);

 private:
  void Parse(TDirParserKind kind, TStrings* lines, TCustomListView* dirs, TCustomListView* files);
  std::map<String, int> icons_;
};

// The items of a directory list and a file list made from rows away from
// the lists (Make, on any thread; the lists are not touched), then added to
// them in one go (AddTo, on the lists' thread).
class TDirItemsMaker {
 public:
  TDirItemsMaker(TCustomListView* dirs, TCustomListView* files);
  ~TDirItemsMaker();
  // Makes the items of the rows not made yet (rows only grow); the rows'
  // captions go to the items.
  void Make(TDirRows& rows);
  // Puts the file items in the order of their old indexes in order.
  void ReorderFiles(const std::vector<size_t>& order);
  // Adds every item made at the end of the lists, with the files' icons.
  void AddTo(TDirParser* parser);

 private:
  static constexpr size_t kBlock = 1024;
  struct TBlock {
    std::unique_ptr<TDirItemData[]> Data;
    size_t Used;
  };
  TDirItemData* NewData(std::vector<TBlock>& blocks, const TDirRow& r);
  TCustomListView* dirsView_;
  TCustomListView* filesView_;
  TListItemMaker dirs_, files_;
  size_t dirsMade_ = 0, filesMade_ = 0;
  std::vector<TBlock> dirBlocks_, fileBlocks_;
  // Each file item's extension, an index into the first names listed with
  // each extension.
  std::map<String, uint32_t> extensions_;
  std::vector<String> extensionNames_;
  std::vector<uint32_t> fileExtensions_;
};

// The one module, made at start-up.
extern TDirParser* DirParser;
#endif
