/*
 * Translates between Values and the byte messages Firebird exchanges with a statement.
 * ParamEncoder::Bind checks the named values, settles a layout and writes each value at its
 * offset. RowDecoder reads the output layout once, when constructed; Decode then turns the row
 * currently in its buffer into Values, so it must run before the next fetch overwrites that row.
 */
#include "db/value_codec.h"

#include <ibase.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "db/db_error.h"
#include "db/fb_status.h"
#include "settings/text.h"

namespace avgcost {

using namespace Firebird;

namespace {

// The longest text a VARCHAR parameter carries.
constexpr std::size_t kLongestText = 32765;

// Text lengths are rounded up so the message layout is reused across
// values, an empty text's as a short one's.
unsigned RoundedLength(std::size_t size) {
  // Sizes 0 to 32 give 32, and 33 gives 64.
  return static_cast<unsigned>(((std::max<std::size_t>(size, 1) + 31) / 32) * 32);
}

const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                               1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// Firebird stores a NUMERIC as an integer with a decimal scale: 12345 at scale -2 is 12345 / 100 =
// 123.45. Dividing by 100, which a double holds exactly, avoids the extra error of multiplying by
// an inexact 0.01.
double Scaled(std::int64_t v, int scale) {
  if (scale == 0) return static_cast<double>(v);
  if (scale < 0 && -scale <= 18) return static_cast<double>(v) / kPowersOfTen[-scale];
  return static_cast<double>(v) * std::pow(10.0, scale);
}

// A value of a message buffer, which need not be aligned for T.
template <class T>
T Load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void Store(unsigned char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

std::string DateText(ISC_DATE date) {
  unsigned y, m, d;
  Master()->getUtilInterface()->decodeDate(date, &y, &m, &d);
  char text[16];
  std::snprintf(text, sizeof text, "%04u/%02u/%02u", y, m, d);
  return text;
}

std::string TimeText(ISC_TIME time) {
  unsigned hh, mm, ss, fractions;
  Master()->getUtilInterface()->decodeTime(time, &hh, &mm, &ss, &fractions);
  char text[16];
  // Fractions of a second are decoded but left out of the text, so times that differ only there
  // read the same.
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", hh, mm, ss);
  return text;
}

std::string ReadBlob(IAttachment* attachment, ITransaction* tra, ISC_QUAD id) {
  Status status;
  FbRef<IBlob> blob(attachment->openBlob(&status, tra, &id, 0, nullptr));
  std::string text;
  char segment[16384];
  unsigned got = 0;
  for (;;) {
    const int rc = blob->getSegment(&status, sizeof segment, segment, &got);
    // RESULT_SEGMENT means the segment is larger than the buffer and continues in the next call,
    // so it counts as data. A segment of 40000 bytes arrives as 16384, 16384 and 7232. Any other
    // code ends the reading.
    if (rc != IStatus::RESULT_OK && rc != IStatus::RESULT_SEGMENT) break;
    text.append(segment, got);
  }
  blob.End([&](IBlob* b) { b->close(&status); });
  return text;
}

}  // namespace

void ParamEncoder::Bind(const Params& params) {
  if (names_.empty()) return;
  // These point into `params` and are used only during this call. One value can serve several
  // markers of the same name; where the search below meets a repeated name, the last match wins.
  std::vector<const ParamValue*> values(names_.size());
  std::string signature;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    // Values given in the markers' order are found at once: a block of
    // hundreds of markers is bound without a search per marker.
    if (i < params.size() && EqualsNoCase(params[i].name, names_[i]))
      values[i] = &params[i].value;
    else
      for (const auto& p : params)
        if (EqualsNoCase(p.name, names_[i])) values[i] = &p.value;
    if (!values[i]) throw DbError("No value given for the parameter :" + names_[i]);
    if (auto* text = std::get_if<Big5Text>(values[i])) {
      const std::string* s = &text->Bytes();
      if (s->size() > kLongestText) throw DbError("The value of :" + names_[i] + " is too long", ErrorCategory::Data);
      // The signature describes the layout, not the values: a three-byte text followed by a double
      // gives "T32,D,".
      signature += 'T' + std::to_string(RoundedLength(s->size())) + ',';
    } else {
      // No column holds an infinity or a NaN: a cost that overflowed is
      // refused here rather than stored.
      if (!std::isfinite(std::get<double>(*values[i])))
        throw DbError("The value of :" + names_[i] + " is not a finite number; nothing was written",
                      ErrorCategory::Data);
      signature += "D,";
    }
  }
  Status status;
  // Replacing a 3-byte text with a 20-byte one keeps the signature, so metadata, offsets and
  // buffer are reused. A new signature rebuilds all of them and may move the buffer, so callers
  // need to take Metadata and Buffer after Bind. By this point every value has passed its checks,
  // so a refused value leaves the previous message untouched.
  if (signature != signature_) {
    FbRef<IMetadataBuilder> builder(Master()->getMetadataBuilder(&status, static_cast<unsigned>(names_.size())));
    for (unsigned i = 0; i < names_.size(); ++i) {
      if (auto* text = std::get_if<Big5Text>(values[i])) {
        const std::string* s = &text->Bytes();
        // The low bit of a Firebird type code marks the field as nullable.
        builder->setType(&status, i, SQL_VARYING + 1);
        builder->setLength(&status, i, RoundedLength(s->size()));
        builder->setCharSet(&status, i, 0);
      } else {
        builder->setType(&status, i, SQL_DOUBLE + 1);
        builder->setLength(&status, i, sizeof(double));
      }
    }
    metadata_.reset(builder->getMetadata(&status));
    signature_ = signature;
    buffer_.assign(metadata_->getMessageLength(&status), 0);
    offsets_.clear();
    for (unsigned i = 0; i < names_.size(); ++i)
      offsets_.emplace_back(metadata_->getOffset(&status, i), metadata_->getNullOffset(&status, i));
  }
  for (std::size_t i = 0; i < names_.size(); ++i) {
    auto [offset, nullOffset] = offsets_[i];
    // Zero means not null. A ParamValue is either a text or a double, so no parameter is sent as
    // null.
    Store<short>(&buffer_[nullOffset], 0);
    if (auto* text = std::get_if<Big5Text>(values[i])) {
      const std::string* s = &text->Bytes();
      // A VARYING field is a two-byte length followed by the bytes. Bytes left over from a longer
      // earlier value may remain behind them, but lie outside the length.
      Store(&buffer_[offset], static_cast<unsigned short>(s->size()));
      std::memcpy(&buffer_[offset + sizeof(unsigned short)], s->data(), s->size());
    } else {
      Store(&buffer_[offset], std::get<double>(*values[i]));
    }
  }
}

RowDecoder::RowDecoder(FbRef<IMessageMetadata> output) : output_(std::move(output)) {
  Status status;
  const unsigned count = output_->getCount(&status);
  columns_.resize(count);
  for (unsigned i = 0; i < count; ++i) {
    Column& c = columns_[i];
    c.name = output_->getAlias(&status, i);
    // A column without an alias goes by its field name.
    if (c.name.empty()) c.name = output_->getField(&status, i);
    // Clearing the nullable bit lets Decode compare with the plain type codes; whether a value is
    // null is read from each row's indicator instead.
    c.type = output_->getType(&status, i) & ~1u;
    c.scale = output_->getScale(&status, i);
    c.length = output_->getLength(&status, i);
    c.offset = output_->getOffset(&status, i);
    c.nullOffset = output_->getNullOffset(&status, i);
  }
  buffer_.resize(output_->getMessageLength(&status));
}

std::vector<std::string> RowDecoder::ColumnNames() const {
  std::vector<std::string> names;
  for (const auto& c : columns_) names.push_back(c.name);
  return names;
}

std::vector<Value> RowDecoder::Decode(IAttachment* attachment, ITransaction* tra) const {
  std::vector<Value> row;
  row.reserve(columns_.size());
  const unsigned char* buf = buffer_.data();
  for (const Column& c : columns_) {
    // The indicator is tested first because the value bytes of a null field carry no meaning.
    if (Load<short>(buf + c.nullOffset) != 0) {
      row.push_back(Value::Null());
      continue;
    }
    const unsigned char* p = buf + c.offset;
    switch (c.type) {
      case SQL_TEXT:
        // A CHAR field has no length of its own in the message, so its full declared size is
        // taken, padding blanks included.
        row.push_back(Value::FromText(Big5Text(std::string(reinterpret_cast<const char*>(p), c.length))));
        break;
      case SQL_VARYING:
        row.push_back(
            Value::FromText(Big5Text(std::string(reinterpret_cast<const char*>(p) + 2, Load<unsigned short>(p)))));
        break;
      case SQL_SHORT:
        row.push_back(Value::FromNumber(Scaled(Load<std::int16_t>(p), c.scale)));
        break;
      case SQL_LONG:
        row.push_back(Value::FromNumber(Scaled(Load<std::int32_t>(p), c.scale)));
        break;
      case SQL_INT64:
        row.push_back(Value::FromNumber(Scaled(Load<std::int64_t>(p), c.scale)));
        break;
      case SQL_FLOAT:
        row.push_back(Value::FromNumber(Load<float>(p)));
        break;
      case SQL_DOUBLE:
      case SQL_D_FLOAT:
        row.push_back(Value::FromNumber(Load<double>(p)));
        break;
      case SQL_BOOLEAN:
        row.push_back(Value::FromNumber(*p ? 1 : 0));
        break;
      case SQL_TYPE_DATE:
        row.push_back(Value::FromText(Big5Text(DateText(Load<ISC_DATE>(p)))));
        break;
      case SQL_TIMESTAMP: {
        const auto ts = Load<ISC_TIMESTAMP>(p);
        row.push_back(Value::FromText(Big5Text(DateText(ts.timestamp_date) + ' ' + TimeText(ts.timestamp_time))));
        break;
      }
      case SQL_TYPE_TIME:
        row.push_back(Value::FromText(Big5Text(TimeText(Load<ISC_TIME>(p)))));
        break;
      case SQL_BLOB:
        // The message holds only the blob's id. Its contents are fetched here, so `tra` must still
        // be active when the row is decoded.
        row.push_back(Value::FromText(Big5Text(ReadBlob(attachment, tra, Load<ISC_QUAD>(p)))));
        break;
      default:
        // An unknown type raises an error for the whole row rather than passing as null.
        throw DbError("Column " + c.name + " has a type this program cannot read", ErrorCategory::Definition);
    }
  }
  return row;
}

}  // namespace avgcost
