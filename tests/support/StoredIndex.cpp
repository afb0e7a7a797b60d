/*
 * Builds a word index through a real engine. buildIndex puts the scope tree and file types into
 * the index settings before it loads the catalogue and starts the builder on engine.indexScope(),
 * then blocks until the build ends.
 */
#include "support/StoredIndex.h"

namespace morvane::test {

void buildIndex(Engine& engine, const std::string& folder, const std::vector<std::string>& types) {
  IndexScopeTree tree;
  std::vector<std::string> roots;
  for (const auto& drive : engine.drives()) roots.push_back(drive.root);
  // The folder is checked against every drive root the engine lists.
  tree.checkFolder(folder, roots);
  engine.indexSettings().setTree(tree);
  engine.indexSettings().setIndexFileTypes(types);
  engine.loadCatalogue();
  engine.indexBuilder().StartCreatIndex(engine.indexScope());
  engine.indexBuilder().wait();
}

void buildStoredIndex(const EngineOptions& options, const std::string& folder,
                      const std::vector<std::string>& types) {
  // The engine is destroyed at the end of this function, after the finished build.
  Engine engine(options);
  engine.state().ProgramRunning = true;
  buildIndex(engine, folder, types);
}

}  // namespace morvane::test
