/*
 * Sends one framed request to the program on the query socket and decodes its framed answer; every
 * failure returns nothing, with the reason in *note.
 */
#include "engine/QueryClient.h"

#include "platform/UnixSocket.h"

namespace morvane {

std::optional<QueryAnswer> askRunningProgram(const std::string& path, const QueryRequest& request,
                                             std::chrono::milliseconds timeout, std::string* note,
                                             bool* noProgram) {
  *noProgram = false;
  // One deadline covers both the send and the receive; the connect has its own fixed 2000 ms.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  SocketFd fd = connectUnix(path, std::chrono::milliseconds(2000), note, noProgram);
  if (!fd.valid()) return std::nullopt;
  if (!sendFrame(fd.get(), encodeQueryRequest(request), deadline)) {
    *note = "the running program did not take the request";
    return std::nullopt;
  }
  std::string bytes, why;
  if (!receiveFrame(fd.get(), bytes, UINT32_MAX, deadline, &why)) {
    *note = "the running program did not answer: " + why;
    return std::nullopt;
  }
  // The request's kind is passed so the decoder reads the answer as that kind.
  auto answer = decodeQueryAnswer(bytes, request.kind);
  if (!answer) *note = "the running program's answer could not be read";
  return answer;
}

}  // namespace morvane
