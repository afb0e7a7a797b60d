/*
 * Parses an e-mail file with GMime and returns its sender, subject and chosen body as CR LF lines.
 * The file goes from a stream to a parser to a message, and each local reference is dropped once
 * the next object is built. A foreach callback gathers the message's parts into a vector, which is
 * then searched from the end.
 */
#include "extract/readers/EmlReader.h"

#include "extract/readers/TagRemoval.h"

#include <gmime/gmime.h>

#include <fcntl.h>

#include <mutex>
#include <vector>

namespace morvane {
namespace {

void collectPart(GMimeObject* /*parent*/, GMimeObject* part, gpointer data) {
  static_cast<std::vector<GMimeObject*>*>(data)->push_back(part);
}

}  // namespace

std::string GetEmlText(const std::string& path, bool withLabels) {
  // call_once runs g_mime_init exactly once, even when several threads arrive first together.
  static std::once_flag initialised;
  std::call_once(initialised, [] { g_mime_init(); });

  GError* error = nullptr;
  GMimeStream* stream = g_mime_stream_fs_open(path.c_str(), O_RDONLY, 0, &error);
  if (!stream) {
    if (error) g_error_free(error);
    return {};
  }
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  g_object_unref(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  g_object_unref(parser);
  if (!message) return {};

  std::string sender;
  if (InternetAddressList* from = g_mime_message_get_from(message)) {
    // The first mailbox that has an address wins; group entries and mailboxes without an address
    // are passed over.
    for (int i = 0; i < internet_address_list_length(from) && sender.empty(); ++i) {
      InternetAddress* address = internet_address_list_get_address(from, i);
      if (INTERNET_ADDRESS_IS_MAILBOX(address))
        if (const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)))
          sender = addr;
    }
  }
  const char* subject = g_mime_message_get_subject(message);

  std::string result;
  // Both header lines are always written, even when empty: unlabelled, with no sender and no
  // subject, they give "\r\n\r\n".
  result.append(withLabels ? "Sender: " : "").append(sender).append("\r\n");
  result.append(withLabels ? "Title: " : "").append(subject ? subject : "").append("\r\n");

  std::vector<GMimeObject*> parts;
  g_mime_message_foreach(message, collectPart, &parts);
  // The last HTML text part is the message's text; without one, the last plain text part.
  std::string content;
  bool found = false;
  // The plain-text pass runs only when no HTML part was found. Walking in reverse makes the last
  // matching part win.
  for (const char* wanted : {"text/html", "text/plain"}) {
    for (auto it = parts.rbegin(); it != parts.rend() && !found; ++it) {
      // Parts that are not text, or that are marked as attachments, are never candidates.
      if (!GMIME_IS_TEXT_PART(*it) || g_mime_part_is_attachment(GMIME_PART(*it))) continue;
      GMimeContentType* type = g_mime_object_get_content_type(*it);
      char* mimeType = type ? g_mime_content_type_get_mime_type(type) : nullptr;
      found = mimeType && std::string_view(mimeType) == wanted;
      // g_mime_content_type_get_mime_type returns a newly allocated string, released here with
      // g_free.
      g_free(mimeType);
      if (!found) continue;
      char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(*it));
      content = text ? text : "";
      g_free(text);
      // Only HTML goes through removeTags; plain text is kept as it stands.
      if (wanted == std::string_view("text/html")) content = removeTags(content);
    }
    if (found) break;
  }
  // Without a matching part there is no content line at all.
  if (found) result.append(withLabels ? "Content: " : "").append(content).append("\r\n");
  g_object_unref(message);
  return result;
}

}  // namespace morvane
