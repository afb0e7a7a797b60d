/*
 * Fetches one URL into memory through libcurl's easy interface. A Transfer record is shared with
 * the write and progress callbacks: one enforces the byte cap, the other polls cancellation and
 * reports progress. After the transfer, the outcome is sorted into Cancelled, Failed with a
 * readable reason, or Ok with the body.
 */
#include "update/HttpGet.h"

#include <curl/curl.h>

#include <memory>

namespace morvane {
namespace {

// The state both callbacks reach through their user pointer; it lives on httpGet's stack for the
// whole transfer.
struct Transfer {
  std::string body;
  size_t maxBytes = 0;
  bool tooLarge = false;
  const HttpProgress* progress = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  // Starting at -1 makes the first progress call differ from these, so it is always reported.
  int64_t lastReceived = -1;
  int64_t lastTotal = -1;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Returning fewer bytes than offered makes libcurl stop with a write error; tooLarge tells that
  // apart from other write errors.
  if (t->body.size() + n > t->maxBytes) {
    t->tooLarge = true;
    return 0;  // ends the transfer with a write error
  }
  t->body.append(data, n);
  return n;
}

int onProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which httpGet maps to
  // Cancelled.
  if (t->cancel && t->cancel->load()) return 1;
  // Reports only when a number changed, since libcurl calls this often even while nothing arrives.
  if (*t->progress && (received != t->lastReceived || total != t->lastTotal)) {
    t->lastReceived = received;
    t->lastTotal = total;
    (*t->progress)(received, total);
  }
  return 0;
}

}  // namespace

HttpReply httpGet(const std::string& url, size_t maxBytes, const HttpProgress& progress,
                  const std::atomic<bool>* cancel) {
  HttpReply reply;
  // The handle is cleaned up on every return path, including the early one below.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    reply.error = "the HTTP client could not be started";
    return reply;
  }
  Transfer t;
  t.maxBytes = maxBytes;
  t.progress = &progress;
  t.cancel = cancel;
  // Zeroed so that an empty buffer means libcurl wrote no detail and the generic
  // curl_easy_strerror text is used.
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // A URL from the server's reply must not reach files, other hosts' protocols or the shell.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  // Keeps libcurl from using signals for its timeouts, as needed when it runs on a worker thread.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
  // A server that stops sending for a minute is given up, not waited for forever.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // Without this, libcurl never calls the progress function, and cancellation would go unnoticed.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Morvane-Update");

  const CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // Cancellation is checked first because both a cancel and a cap overflow end with an error code;
  // any other status from 200 to 399 counts as Ok.
  if (rc == CURLE_ABORTED_BY_CALLBACK && cancel && cancel->load()) {
    reply.status = HttpReply::Cancelled;
    reply.error = "cancelled";
  } else if (t.tooLarge) {
    reply.error = "the answer of " + url + " is larger than " + std::to_string(maxBytes) + " bytes";
  } else if (rc != CURLE_OK) {
    reply.error = std::string(*errorText ? errorText : curl_easy_strerror(rc)) + " (" + url + ")";
  } else if (status >= 400 || status < 200) {
    reply.error = "the server answered " + std::to_string(status) + " for " + url;
  } else {
    reply.status = HttpReply::Ok;
    reply.body = std::move(t.body);
  }
  return reply;
}

}  // namespace morvane
