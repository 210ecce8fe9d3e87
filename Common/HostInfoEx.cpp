#include "Common/HostInfoEx.h"

namespace {

QXString TextOrEmpty(const char* text) { return text ? QXString(text) : QXString(); }

}  // namespace

CHostInfoEx::CHostInfoEx() { Clear(); }

CHostInfoEx::CHostInfoEx(const CHostInfoEx& other) : CHostInfoEx() { *this = other; }

CHostInfoEx& CHostInfoEx::operator=(const CHostInfoEx& other) {
  if (this == &other) return *this;
  m_name = other.m_name;
  m_helpFile = other.m_helpFile;
  m_caps = other.m_caps;
  m_instanceID = other.m_instanceID;
  m_product.version = other.m_product.version;
  m_product.revision = other.m_product.revision;
  m_product.build = other.m_product.build;
  m_copyRightText = other.m_copyRightText;
  // The copy points at its own text, never at the other holder's.
  PointAtOwnedCopyRight();
  return *this;
}

void CHostInfoEx::Clear() {
  m_name.Clear();
  m_helpFile.Clear();
  m_caps = 0;
  m_instanceID = 0;
  m_product.version = 0;
  m_product.revision = 0;
  m_product.build = 0;
  m_product.copyRight = nullptr;
  m_copyRightText.Clear();
}

void CHostInfoEx::SetHostInfo(const HostInfo& info) {
  m_name = TextOrEmpty(info.name);
  m_helpFile = TextOrEmpty(info.helpFile);
  m_caps = info.caps;
  m_instanceID = info.instanceID;
}

bool CHostInfoEx::SetHostInfoEx(const HostInfoEx* info) {
  if (info == nullptr || info->size < kHostInfoExSize) return false;
  SetHostInfo(HostInfo{info->name, info->helpFile, info->caps, info->instanceID});
  // A record written by this holder already points at the owned text.
  if (info->copyRight == nullptr || info->copyRight != m_copyRightText.Data()) {
    m_copyRightText = TextOrEmpty(info->copyRight);
  }
  m_product.version = info->version;
  m_product.revision = info->revision;
  m_product.build = info->build;
  PointAtOwnedCopyRight();
  return true;
}

void CHostInfoEx::GetHostInfoEx(HostInfoEx* info) const {
  if (info == nullptr || info->size < kHostInfoExSize) return;
  info->name = m_name.ConstData();
  info->helpFile = m_helpFile.ConstData();
  info->caps = m_caps;
  info->instanceID = m_instanceID;
  info->version = m_product.version;
  info->revision = m_product.revision;
  info->build = m_product.build;
  info->copyRight = m_product.copyRight;
  for (auto& byte : info->reserved) byte = 0;
}

HostInfo CHostInfoEx::GetHostInfo() const {
  return HostInfo{m_name.ConstData(), m_helpFile.ConstData(), m_caps, m_instanceID};
}

void CHostInfoEx::PointAtOwnedCopyRight() {
  m_product.copyRight = m_copyRightText.IsEmpty() ? nullptr : m_copyRightText.ConstData();
}
