// Sequence data: an effect that has an instance identifier gets 4 bytes of
// sequence data holding a random one, made afresh by each setup and gone
// after setdown; other effects get none.
#include <gtest/gtest.h>

#include "tests/AfterEffects/AETestSupport.h"

namespace AETest {
namespace {

TEST(SequenceData, AnEffectWithAnIdentifierGetsOneOfItsOwn) {
  ScratchHome home;
  Applied applied = Apply(LayoutFolder(), kEveryType, ConfigFor(Application::PremierePro));
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  const std::optional<uint32_t> first = applied.instance->SequenceWord();
  ASSERT_TRUE(first);

  // A second setup replaces the identifier with a new one.
  EXPECT_EQ(applied.instance->SequenceSetup(), PF_Err_NONE);
  const std::optional<uint32_t> second = applied.instance->SequenceWord();
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *first);

  EXPECT_EQ(applied.instance->SequenceSetdown(), PF_Err_NONE);
  EXPECT_EQ(applied.instance->SequenceData(), nullptr);
  // A resetup without data makes it again.
  EXPECT_EQ(applied.instance->SequenceResetup(), PF_Err_NONE);
  EXPECT_TRUE(applied.instance->SequenceWord());
  EXPECT_EQ(applied.host->Violations(), std::vector<std::string>());
}

TEST(SequenceData, TwoInstancesHaveDifferentIdentifiers) {
  ScratchHome home;
  Applied applied = Apply(LayoutFolder(), kEveryType, ConfigFor(Application::AfterEffects));
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  PF_Err err = PF_Err_NONE;
  std::unique_ptr<EffectInstance> other = applied.host->Apply(&err);
  ASSERT_EQ(err, PF_Err_NONE);
  ASSERT_TRUE(other->SequenceWord());
  EXPECT_NE(*other->SequenceWord(), *applied.instance->SequenceWord());
}

TEST(SequenceData, AnEffectWithoutAnIdentifierGetsNone) {
  ScratchHome home;
  Applied applied = Apply(LayoutFolder(), kPlain, ConfigFor(Application::AfterEffects));
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  EXPECT_EQ(applied.instance->SequenceData(), nullptr);
  EXPECT_EQ(applied.instance->SequenceResetup(), PF_Err_NONE);
  EXPECT_EQ(applied.instance->SequenceData(), nullptr);
}

}  // namespace
}  // namespace AETest
