#pragma once
// Interfaces of objects written to the serialisation stream, and of the plug-ins that
// write values of foreign types held in a std::any.

#include <any>
#include <memory>
#include <vector>

namespace velmora {

class CSerializer;

class ISerializable {
 public:
  virtual ~ISerializable() = default;
  // Writes the object's fields (usually keyed) to the serialiser.
  virtual void serialize(CSerializer& serializer) const = 0;
  // Reads them back; fields the stream lacks keep their current values.
  virtual void deserialize(CSerializer& serializer) = 0;
};

class ISerializerExtension {
 public:
  virtual ~ISerializerExtension() = default;
  // True when this extension knows the held type and wrote it.
  virtual bool writeValue(CSerializer& serializer, const std::any& value) = 0;
  // True when this extension read a value into the holder.
  virtual bool readValue(CSerializer& serializer, std::any& value) = 0;
};

// The process-wide ordered list of extensions, filled once by the save-data set-up.
std::vector<std::shared_ptr<ISerializerExtension>>& serializerExtensions();
void registerSerializerExtension(std::shared_ptr<ISerializerExtension> extension);

}  // namespace velmora
