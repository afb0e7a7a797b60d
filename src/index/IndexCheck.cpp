#include "index/IndexCheck.h"

#include "base/DebugLog.h"
#include "base/FileIO.h"
#include "base/SettingsFile.h"
#include "base/Text.h"
#include "index/FileSizeAndDate.h"
#include "index/Tokenizer.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace morvane {
namespace {

// Files read again per scan of the buckets in UpdateFilesInIndex.
constexpr size_t kUpdateGroup = 256;

std::string readText(const IndexUpdateContext& ctx, const std::string& path) {
  if (!ctx.readFile) return {};
  try {
    return ctx.readFile(path);
  } catch (...) {
    return {};  // an unreadable file has no words
  }
}

// The distinct words of the text in order of first occurrence.
std::vector<std::string> distinctWordsOf(const std::string& text) { return GetDistinctWords(text); }

struct LineRef {
  int bucket;
  uint32_t line;
};

}  // namespace

FileNumber AddFileToIndex(const IndexUpdateContext& ctx, const std::string& path) {
  const FileIndexInfoRecord info = ctx.statFile ? ctx.statFile(path) : readFileSizeAndDate(path);
  return ctx.index.appendFileWithWords(path, info, distinctWordsOf(readText(ctx, path)));
}

namespace {

enum class UpdateEnd { Done, BuildStarted, ProgramEnded };

// `checkPass`: the modification pass of the check, which logs each file and gives way to a
// build; `updated` counts the files done.
UpdateEnd updateFiles(const IndexUpdateContext& ctx, const std::vector<FileNumber>& numbers,
                      bool checkPass, size_t& updated) {
  WordIndex& index = ctx.index;
  for (size_t start = 0; start < numbers.size(); start += kUpdateGroup) {
    const size_t end = std::min(numbers.size(), start + kUpdateGroup);
    // One scan finds, for every file of the group, the lines that hold it.
    std::unordered_map<FileNumber, std::vector<LineRef>> holding;
    for (size_t i = start; i < end; ++i) holding.try_emplace(numbers[i]);
    // A new build replacing the index makes the line references (and the file numbers)
    // meaningless: the update is dropped.
    const uint64_t generation = index.generation();
    for (int b = 1; b <= kBucketCount; ++b) {
      if (!ctx.state.ProgramRunning) return UpdateEnd::ProgramEnded;
      auto lock = index.readLock();
      const auto& lines = index.bucket(b).lines();
      for (uint32_t i = 0; i < lines.size(); ++i) {
        for (FileNumber f : lines[i].files) {
          auto it = holding.find(f);
          if (it != holding.end()) it->second.push_back({b, i});
        }
      }
    }

    for (size_t k = start; k < end; ++k) {
      if (checkPass && ctx.indexingRunning) return UpdateEnd::BuildStarted;
      if (!ctx.state.ProgramRunning) return UpdateEnd::ProgramEnded;
      const FileNumber n = numbers[k];
      std::string path;
      {
        auto lock = index.readLock();
        if (index.generation() != generation) return UpdateEnd::Done;
        path = std::string(index.filePath(n));
      }
      // A removed file keeps its lines until a new build; there is nothing to read.
      if (path == kRemovedFile) continue;
      if (checkPass) ctx.log("修改开始" + std::to_string(n));
      const auto words = distinctWordsOf(readText(ctx, path));
      const std::unordered_set<std::string_view> wordSet(words.begin(), words.end());

      ctx.log("删除词开始@@@@@@@");
      std::unordered_set<std::string> alreadyHeld;
      for (const LineRef& ref : holding[n]) {
        if (!ctx.state.ProgramRunning) return UpdateEnd::ProgramEnded;
        std::string word;
        {
          auto lock = index.readLock();
          if (index.generation() != generation) return UpdateEnd::Done;
          word = index.bucket(ref.bucket).line(ref.line).word;
        }
        if (wordSet.count(word)) alreadyHeld.insert(std::move(word));
        else if (!index.removeFileFromLine(ref.bucket, ref.line, n, generation) &&
                 index.generation() != generation)
          return UpdateEnd::Done;
      }
      ctx.log("删除词结束@@@@@@@");
      ctx.log("新增词开始@@@@@@@");
      for (const auto& w : words)
        if (!alreadyHeld.count(w) && !index.addFile(w, n, generation)) return UpdateEnd::Done;
      ctx.log("新增词结束@@@@@@@");
      if (checkPass) ctx.log("修改结束" + std::to_string(n));
      ++updated;
    }
  }
  return UpdateEnd::Done;
}

}  // namespace

bool UpdateFileInIndex(const IndexUpdateContext& ctx, FileNumber n) {
  return UpdateFilesInIndex(ctx, {n});
}

bool UpdateFilesInIndex(const IndexUpdateContext& ctx, const std::vector<FileNumber>& numbers) {
  size_t updated = 0;
  return updateFiles(ctx, numbers, false, updated) == UpdateEnd::Done;
}

CheckResult CheckIndex(const IndexUpdateContext& ctx, const std::vector<FileListTempRecord>& catalogue,
                       const IndexScope& scope, int32_t exitTime,
                       const std::function<void()>& writeIndex) {
  return CheckIndex(
      ctx,
      [&](const std::function<bool(const FileListTempRecord&)>& take) {
        for (const auto& f : catalogue)
          if (!take(f)) return;
      },
      scope, exitTime, writeIndex);
}

CheckResult CheckIndex(const IndexUpdateContext& ctx, const CatalogueFiles& catalogue,
                       const IndexScope& scope, int32_t exitTime,
                       const std::function<void()>& writeIndex) {
  CheckResult result;
  WordIndex& index = ctx.index;
  if (!ctx.state.IndexLoaded || ctx.indexingRunning) return result;
  {
    auto lock = index.readLock();
    if (index.fileCount() == 0) return result;
  }
  result.status = CheckResult::Status::EndedEarly;
  const auto building = [&] { return ctx.indexingRunning.load(); };
  const auto running = [&] { return ctx.state.ProgramRunning.load(); };

  // The word-to-line map is kept with the buckets, so there is no dictionary to build; the
  // log keeps its phases for diagnosis.
  ctx.log("开始载入字典");
  ctx.log("完成载入字典");

  // Check list: the catalogue files in scope.
  std::vector<FileListTempRecord> checkList;
  bool stopped = false;
  catalogue([&](const FileListTempRecord& f) {
    if (!running() || building()) {
      stopped = true;
      return false;
    }
    if (scope.IsInIndexScope(f.filePath)) checkList.push_back(f);
    return true;
  });
  if (!running()) return result;
  result.checkListFiles = checkList.size();
  if (stopped && building()) return result;

  // Removal pass: exact path lookups in a hash of the check list (first entry wins).
  ctx.log("检查文件是否删除开始");
  std::unordered_map<std::string_view, size_t> checkByPath;
  checkByPath.reserve(checkList.size());
  for (size_t i = 0; i < checkList.size(); ++i) checkByPath.try_emplace(checkList[i].filePath, i);
  std::vector<std::string> files;
  uint64_t generation = 0;
  {
    auto lock = index.readLock();
    files = index.files();
    generation = index.generation();
  }
  std::vector<FileNumber> modified;
  for (FileNumber n = 1; n <= files.size() && !building(); ++n) {
    const std::string& path = files[n - 1];
    if (path == kRemovedFile) continue;
    auto it = checkByPath.find(path);
    std::optional<FileListTempRecord> found;
    if (it != checkByPath.end()) found = checkList[it->second];
    // The check list holds the files in scope only: a file the user added himself (dropped,
    // "index add") is looked for on the disk, and stays while it exists.
    else if (isRegularFile(path)) {
      const FileIndexInfoRecord info = ctx.statFile ? ctx.statFile(path) : readFileSizeAndDate(path);
      found = FileListTempRecord{path, info.fileSize, info.fileDate};
    }
    if (found) {
      if (!index.setFileInfo(n, {found->size1, found->modified}, generation)) return result;
      if (exitTime < found->modified) modified.push_back(n);
    } else {
      if (!index.setFilePath(n, std::string(kRemovedFile), generation)) return result;
      ++result.removed;
    }
  }
  ctx.state.IndexCheckDone = true;
  ctx.log("检查文件是否删除完成,总共" + std::to_string(result.removed));
  if (building()) return result;

  // Modification pass.
  ctx.log("检查文件修改开始");
  if (updateFiles(ctx, modified, true, result.modified) != UpdateEnd::Done) return result;
  ctx.log("检查文件修改结束");

  // Creation pass: exact path lookups in a hash of the file list.
  ctx.log("检查文件创建开始");
  std::unordered_set<std::string> indexed;
  {
    auto lock = index.readLock();
    indexed.reserve(index.fileCount());
    for (const auto& f : index.files())
      if (f != kRemovedFile) indexed.insert(f);
  }
  for (const auto& entry : checkList) {
    if (building() || !running()) return result;
    if (indexed.count(entry.filePath) || !scope.CheckIfInIndexScope(entry.filePath) ||
        !IndexScope::selectable(entry.filePath, ctx.ownFolders))
      continue;
    AddFileToIndex(ctx, entry.filePath);
    indexed.insert(entry.filePath);
    ++result.added;
  }
  ctx.log("检查文件创建结束");

  if (writeIndex) writeIndex();
  result.status = CheckResult::Status::Completed;
  return result;
}

int32_t readExitTime(const SettingsFile& settings) {
  auto value = settings.get("ExitTime");
  if (!value) return -1;
  return parseDecimal<int32_t>(*value).value_or(-1);
}

std::function<void(const std::string&)> debugBuildCheckLog([[maybe_unused]] DebugLog& log) {
#ifdef NDEBUG
  return {};
#else
  return [&log](const std::string& line) { log.write(line); };
#endif
}

}  // namespace morvane
