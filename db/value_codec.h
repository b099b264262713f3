#pragma once
// The value codec: a statement's named values into Firebird's input
// message, and rows of its output message into Values.
#include <firebird/Interface.h>

#include <string>
#include <utility>
#include <vector>

#include "db/fb_handle.h"
#include "db/value.h"

namespace avgcost {

// The input message of one statement: text as raw bytes (character set
// NONE), costs as doubles. Its layout is kept while the values fit it.
class ParamEncoder {
 public:
  // One upper-cased name per marker, in order.
  explicit ParamEncoder(std::vector<std::string> names) : names_(std::move(names)) {}

  // Fills the message from the values named like the markers. Throws
  // DbError for a missing, too long or non-finite value.
  void Bind(const Params& params);
  // Null for a statement without markers.
  Firebird::IMessageMetadata* Metadata() const { return metadata_.get(); }
  unsigned char* Buffer() { return buffer_.data(); }

 private:
  std::vector<std::string> names_;
  FbRef<Firebird::IMessageMetadata> metadata_;
  std::string signature_;  // the layout metadata_ was built for
  std::vector<unsigned char> buffer_;
  std::vector<std::pair<unsigned, unsigned>> offsets_;  // value, null indicator
};

// The rows of one statement's output message. Texts keep their bytes;
// numbers of every type become doubles; dates read "yyyy/mm/dd", times
// "hh:mm:ss", timestamps "yyyy/mm/dd hh:mm:ss", booleans 1 or 0 and text
// blobs their whole text.
class RowDecoder {
 public:
  explicit RowDecoder(FbRef<Firebird::IMessageMetadata> output);

  Firebird::IMessageMetadata* Metadata() const { return output_.get(); }
  bool HasColumns() const { return !columns_.empty(); }
  std::vector<std::string> ColumnNames() const;
  // Where a fetch or an execute puts the row.
  unsigned char* Buffer() { return buffer_.data(); }
  // The row in the buffer; blobs are read in `tra`.
  std::vector<Value> Decode(Firebird::IAttachment* attachment, Firebird::ITransaction* tra) const;

 private:
  struct Column {
    std::string name;
    unsigned type = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
  };

  FbRef<Firebird::IMessageMetadata> output_;
  std::vector<Column> columns_;
  std::vector<unsigned char> buffer_;
};

}  // namespace avgcost
