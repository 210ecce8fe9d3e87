// CHostInfoEx: owning holder of a HostInfoEx host description, used on both
// sides of the out-of-process link.
//
// The holder owns copies of every text; the pointers it writes with
// GetHostInfoEx stay valid while the holder lives and is not changed.
#pragma once

#include <cstdint>

#include "Contract/EffectRecords.h"
#include "Common/QXString.h"

class CHostInfoEx {
 public:
  CHostInfoEx();
  CHostInfoEx(const CHostInfoEx& other);
  CHostInfoEx& operator=(const CHostInfoEx& other);

  // Empties both strings and the copyright, zeroes every number.
  void Clear();
  // Copies name and help file (null gives empty), caps and instance id.
  void SetHostInfo(const HostInfo& info);
  // False for null or a record whose size is below 56; otherwise copies it all.
  bool SetHostInfoEx(const HostInfoEx* info);
  // Writes nothing for null or size below 56; otherwise fills the record with
  // pointers into this holder (never null for name and help file).
  void GetHostInfoEx(HostInfoEx* info) const;
  HostInfo GetHostInfo() const;

  const QXString& Name() const { return m_name; }
  const QXString& HelpFile() const { return m_helpFile; }
  const QXString& CopyRight() const { return m_copyRightText; }
  uint32_t Caps() const { return m_caps; }
  uint32_t InstanceID() const { return m_instanceID; }
  int32_t Version() const { return m_product.version; }
  int32_t Revision() const { return m_product.revision; }
  int32_t Build() const { return m_product.build; }

 private:
#pragma pack(push, 4)
  // The product block exactly as in HostInfoEx offsets 28 to 47.
  struct ProductBlock {
    int32_t version;
    int32_t revision;
    int32_t build;
    const char* copyRight;  // the owned copyright text, or null while it is empty
  };
#pragma pack(pop)
  static_assert(sizeof(ProductBlock) == 20);

  void PointAtOwnedCopyRight();

  QXString m_name;
  QXString m_helpFile;
  uint32_t m_caps;
  uint32_t m_instanceID;
  ProductBlock m_product;
  QXString m_copyRightText;
};
