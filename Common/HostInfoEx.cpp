#include "Common/HostInfoEx.h"

namespace {

QXString TextOrEmpty(const char* text) { return text ? QXString(text) : QXString(); }

}  // namespace

CHostInfoEx::CHostInfoEx() { Clear(); }

CHostInfoEx::CHostInfoEx(const CHostInfoEx& other) : CHostInfoEx() { *this = other; }

CHostInfoEx& CHostInfoEx::operator=(const CHostInfoEx& other) {
  if (this == &other) return *this;
  name = other.name;
  helpFile = other.helpFile;
  caps = other.caps;
  instanceID = other.instanceID;
  product.version = other.product.version;
  product.revision = other.product.revision;
  product.build = other.product.build;
  copyRightText = other.copyRightText;
  // The copy points at its own text, never at the other holder's.
  PointAtOwnedCopyRight();
  return *this;
}

void CHostInfoEx::Clear() {
  name.Clear();
  helpFile.Clear();
  caps = 0;
  instanceID = 0;
  product.version = 0;
  product.revision = 0;
  product.build = 0;
  product.copyRight = nullptr;
  copyRightText.Clear();
}

void CHostInfoEx::SetHostInfo(const HostInfo& info) {
  name = TextOrEmpty(info.name);
  helpFile = TextOrEmpty(info.helpFile);
  caps = info.caps;
  instanceID = info.instanceID;
}

bool CHostInfoEx::SetHostInfoEx(const HostInfoEx* info) {
  if (info == nullptr || info->size < kHostInfoExSize) return false;
  SetHostInfo(HostInfo{info->name, info->helpFile, info->caps, info->instanceID});
  // A record written by this holder already points at the owned text.
  if (info->copyRight == nullptr || info->copyRight != copyRightText.Data()) {
    copyRightText = TextOrEmpty(info->copyRight);
  }
  product.version = info->version;
  product.revision = info->revision;
  product.build = info->build;
  PointAtOwnedCopyRight();
  return true;
}

void CHostInfoEx::GetHostInfoEx(HostInfoEx* info) const {
  if (info == nullptr || info->size < kHostInfoExSize) return;
  info->name = name.ConstData();
  info->helpFile = helpFile.ConstData();
  info->caps = caps;
  info->instanceID = instanceID;
  info->version = product.version;
  info->revision = product.revision;
  info->build = product.build;
  info->copyRight = product.copyRight;
  for (auto& byte : info->reserved) byte = 0;
}

HostInfo CHostInfoEx::GetHostInfo() const {
  return HostInfo{name.ConstData(), helpFile.ConstData(), caps, instanceID};
}

void CHostInfoEx::PointAtOwnedCopyRight() {
  product.copyRight = copyRightText.IsEmpty() ? nullptr : copyRightText.ConstData();
}
