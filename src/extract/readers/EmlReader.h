#pragma once

#include <string>

namespace morvane {

// Text of an e-mail message file as lines, each ended by CR LF: the sender's address (the
// address alone), the decoded subject, and, when the message has one, the text of its last
// "text/html" part with its tags removed, or, when it has no such part, the text of its last
// "text/plain" part as it stands. With `withLabels` the lines start with "Sender: ", "Title: "
// and "Content: ". Only the message's parts are looked at; attachments are not used. Empty when
// the file cannot be parsed as a message.
std::string GetEmlText(const std::string& path, bool withLabels);

}  // namespace morvane
