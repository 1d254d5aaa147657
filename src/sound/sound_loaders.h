#pragma once
// Opening sound files: one loader per format and the chain that picks one by the file's
// extension, falling back to every loader, and completes paths given without extension.

#include <memory>
#include <string>
#include <vector>

namespace velmora {

class CFile;
class CFileFactory;
class ISound;

class ISoundLoader {
 public:
  virtual ~ISoundLoader() = default;
  virtual std::vector<std::string> getExtensions() const = 0;
  // True on failure, leaving `out` empty.
  virtual bool openSound(std::shared_ptr<ISound>& out, const std::shared_ptr<CFile>& file) = 0;
};

class CVorbisLoader final : public ISoundLoader {
 public:
  std::vector<std::string> getExtensions() const override { return {"ogg", "OGG"}; }
  bool openSound(std::shared_ptr<ISound>& out, const std::shared_ptr<CFile>& file) override;
};

class CWaveLoader final : public ISoundLoader {
 public:
  std::vector<std::string> getExtensions() const override { return {"wav", "WAV"}; }
  bool openSound(std::shared_ptr<ISound>& out, const std::shared_ptr<CFile>& file) override;
};

class CSoundLoaders final : public ISoundLoader {
 public:
  explicit CSoundLoaders(std::shared_ptr<CFileFactory> files);
  // The engine's chain: Ogg Vorbis first, then WAVE.
  static std::shared_ptr<CSoundLoaders> makeDefault(std::shared_ptr<CFileFactory> files);

  std::vector<std::string> getExtensions() const override { return {}; }
  // The first loader in the chain that takes the file.
  bool openSound(std::shared_ptr<ISound>& out, const std::shared_ptr<CFile>& file) override;
  // True for an empty loader; one already in the chain is not added twice.
  bool addLoader(std::shared_ptr<ISoundLoader> loader);
  // Opens a path: by its extension, then with every loader, then as the path followed by
  // each loader's extensions. True on failure.
  bool openFile(std::shared_ptr<ISound>& out, const std::string& path);

 private:
  std::shared_ptr<CFileFactory> files_;
  std::vector<std::shared_ptr<ISoundLoader>> loaders_;
};

}  // namespace velmora
