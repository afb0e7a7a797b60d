// morvane-extract: the extractor child program. Third-party readers of binary formats run here,
// apart from the engine, so that a hostile file can crash, hang or exhaust only this process.
// It serves requests on the socket given with --serve until the socket closes.

#include "extract/ExtractorProtocol.h"
#include "extract/readers/EmlReader.h"
#include "extract/readers/EpubReader.h"
#include "extract/readers/ExcelReader.h"
#include "extract/readers/OdfReader.h"
#include "extract/readers/OdsReader.h"
#include "extract/readers/PdfConverter.h"
#include "extract/readers/PptxReader.h"
#include "extract/readers/WordDocReader.h"
#include "extract/readers/WordXReader.h"
#include "extract/readers/XlsxReader.h"

#include <glib.h>
#include <gsf/gsf.h>
#include <poppler-global.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace proto = morvane::extractor_protocol;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

struct Options {
  int fd = -1;
  unsigned long long memory = 0;
  unsigned long long cpuSeconds = 60;
  size_t maxText = size_t{64} << 20;
};

void quietPoppler(const std::string&, void*) {}
void quietGlib(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// The CPU limit counts the whole life of the process, so before each request it is moved to
// what has been used so far plus one request's share.
void limitCpuForNextRequest(unsigned long long seconds) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  rlim_t used = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1;
  rlimit limit{used + seconds, used + seconds + 5};
  setrlimit(RLIMIT_CPU, &limit);
}

std::string serve(char kind, const std::string& payload, bool& ok) {
  ok = true;
  switch (kind) {
    case proto::kWordDoc:
      return morvane::ReadWordContent(payload);
    case proto::kWordX:
      return morvane::ReadWordXContent(payload);
    case proto::kExcel:
      return morvane::ReadExcelContent(payload);
    case proto::kEml:
      return morvane::GetEmlText(payload, true);
    case proto::kEmlBare:
      return morvane::GetEmlText(payload, false);
    case proto::kOdfText:
      return morvane::ReadOdfText(payload);
    case proto::kOds:
      return morvane::ReadOdsContent(payload);
    case proto::kXlsx:
      return morvane::ReadXlsxContent(payload);
    case proto::kPptx:
      return morvane::ReadPptxContent(payload);
    case proto::kEpub:
      return morvane::ReadEpubContent(payload);
    case proto::kConvertPdf:
      ok = morvane::Convert(payload);
      return {};
    default:
      ok = false;
      return {};
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--serve") options.fd = std::atoi(value);
    else if (name == "--memory") options.memory = std::strtoull(value, nullptr, 10);
    else if (name == "--cpu-seconds") options.cpuSeconds = std::strtoull(value, nullptr, 10);
    else if (name == "--max-text") options.maxText = std::strtoull(value, nullptr, 10);
  }
  if (options.fd < 0) {
    std::fprintf(stderr, "morvane-extract: started by Morvane, not by hand\n");
    return 2;
  }

  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  // The sanitizers reserve terabytes of address space; a limit would stop them at start.
  if (options.memory > 0 && !kAddressSanitizer) {
    rlimit memory{options.memory, options.memory};
    setrlimit(RLIMIT_AS, &memory);
  }
  poppler::set_debug_error_function(quietPoppler, nullptr);
  g_log_set_default_handler(quietGlib, nullptr);
  gsf_init();

  for (;;) {
    char header[5];
    if (!proto::readExact(options.fd, header, sizeof header)) return 0;
    uint32_t size = 0;
    for (int i = 4; i >= 1; --i) size = (size << 8) | static_cast<unsigned char>(header[i]);
    if (size > proto::kMaxRequest) return 1;
    std::string payload(size, '\0');
    if (!proto::readExact(options.fd, payload.data(), payload.size())) return 1;

    limitCpuForNextRequest(options.cpuSeconds);
    bool ok = false;
    std::string text;
    try {
      text = serve(header[0], payload, ok);
    } catch (...) {
      ok = false;
      text.clear();
    }
    if (text.size() > options.maxText) text.resize(options.maxText);
    if (!proto::writeAll(options.fd,
                         proto::encodeReplyHeader(ok ? proto::kOk : proto::kFailed, text.size())) ||
        !proto::writeAll(options.fd, text))
      return 0;
  }
}
