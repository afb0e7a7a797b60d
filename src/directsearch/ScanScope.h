#pragma once

#include <functional>
#include <string>
#include <vector>

namespace morvane {

enum class ScopeAddition {
  Added,
  AlreadySelected,  // the folder is in the scope: "This folder is already selected!"
  Declined,         // a question was answered No: the scope is as it was
};

// `AddScopeFolder` after the folder picker: adds `folder` (given a trailing "/") to the scan
// scope. A folder inside a scope entry replaces that entry, and scope entries inside the folder
// give way to it, each only when `ask` (a Yes/No question; true for Yes) agrees. Paths compare
// exactly, as the file system tells "Docs" from "docs"; entries end with "/", so a prefix is
// always a whole folder.
ScopeAddition AddScopeFolder(std::vector<std::string>& scope, std::string folder,
                             const std::function<bool(const std::string& question)>& ask);

}  // namespace morvane
