#include "Batchrun.h"

String BatchCaption(const TBatchRun& run) {
  switch (run.Kind) {
    case TBatchRun::bkUpload:
      return "Batch Upload";
    case TBatchRun::bkDownload:
      return "Batch Download";
    case TBatchRun::bkDelete:
      break;
  }
  return "Batch Delete";
}

String BatchSummary(const TBatchRun& run) {
  if (run.Stopped.empty() && run.Skipped == 0 && run.ClosedAfter.empty()) return String();
  String kind, done;
  switch (run.Kind) {
    case TBatchRun::bkUpload:
      kind = "upload";
      done = IntToStr(run.Done) + " file(s) were uploaded.";
      break;
    case TBatchRun::bkDownload:
      kind = "download";
      done = IntToStr(run.Done) + " file(s) and " + IntToStr(run.Folders) + " folder(s) were downloaded.";
      break;
    case TBatchRun::bkDelete:
      kind = "delete";
      done = IntToStr(run.Done) + " file(s) were deleted and " + IntToStr(run.Folders) + " folder(s) removed.";
      break;
  }
  String text;
  if (run.Stopped == "cancelled")
    text = "The batch " + kind + " was cancelled.\n\n";
  else if (!run.Stopped.empty())
    text = "The batch " + kind + " stopped" + (run.Where.empty() ? String() : " at " + run.Where) + ":\n" +
           run.Stopped + "\n\n";
  else if (!run.ClosedAfter.empty())
    text = "The batch " + kind + " was completed, but the connection ended before the folder was listed again:\n" +
           run.ClosedAfter + "\n\n";
  text += done;
  if (run.Skipped > 0)
    text += "\n" + IntToStr(run.Skipped) + " file(s) or folder(s) were not " +
            (run.Kind == TBatchRun::bkDelete ? String("deleted") : kind + "ed") + ". The log names each of them.";
  if (!run.Incomplete.empty()) text += "\nThe file " + run.Incomplete + " is incomplete.";
  return text;
}

String BatchCompletedLine(const TBatchRun& run) {
  switch (run.Kind) {
    case TBatchRun::bkUpload:
      return "Completed batch upload operation" +
             (run.Skipped > 0 ? " (" + IntToStr(run.Skipped) + " files skipped)" : String());
    case TBatchRun::bkDownload:
      return "Completed batch download operation";
    case TBatchRun::bkDelete:
      break;
  }
  return "Completed batch delete operation";
}

String BatchCountText(const TBatchRun& b) {
  switch (b.Kind) {
    case TBatchRun::bkUpload:
      return "   (file " + IntToStr(b.Done + b.Skipped + 1) + " of " + IntToStr(b.Total) + ")";
    case TBatchRun::bkDownload:
      return "   (" + IntToStr(b.Done) + " files, " + IntToStr(b.Folders) + " folders so far)";
    case TBatchRun::bkDelete:
      break;
  }
  return String();
}

String BatchStopLine(const TBatchRun& b, bool cancelled) {
  String how = cancelled ? "cancelled" : "stopped";
  switch (b.Kind) {
    case TBatchRun::bkUpload:
      return "Batch upload " + how + ": " + IntToStr(b.Done) + " of " + IntToStr(b.Total) + " files uploaded, " +
             IntToStr(b.Skipped) + " skipped";
    case TBatchRun::bkDownload:
      return "Batch download " + how + ": " + IntToStr(b.Done) + " files in " + IntToStr(b.Folders) +
             " folders downloaded, " + IntToStr(b.Skipped) + " skipped";
    case TBatchRun::bkDelete:
      break;
  }
  return "Batch delete " + how + ": " + IntToStr(b.Done) + " files deleted, " + IntToStr(b.Folders) +
         " directories removed";
}

bool SendableName(const String& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || static_cast<unsigned char>(c) < 32 || c == '\x7F') return false;
  return true;
}

String JoinRemote(const String& dir, const String& name) {
  return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

String WithoutTrailingSlash(String path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool SpecialRow(const TDirRow& row, TDirParserKind kind) {
  if (kind != dpUnix && kind != dpApple) return false;
  return !row.Permissions.empty() && row.Permissions[0] != '-' && row.Permissions[0] != 'd';
}
