// gameClasses.h -- the game-logic library's 48 classes, one list for everything that needs one
// entry per class: the host's object lists and the binding layer's script class tags.
//
// The tags live in the game program, so that a class keeps its tag across reloads of the library.
#pragma once
#include "libs/inc/misc/gameApi.h"
#include "libs/inc/squirrel/sqbind.h"

#define GAME_CLASSES(X) \
  X(Entity) X(Player) X(WaterSource) X(SpellObject) X(ThunderstormObject) X(Fireball) X(Waterball) \
  X(FaultMissile) X(HouseMissile) X(MeteorMissile) X(ThunderstormMissile) X(HillMissile) \
  X(PitMissile) X(WaterSourceMissile) X(WaterSinkMissile) X(Spell) X(FireballSpell) \
  X(WaterballSpell) X(FaultSpell) X(HouseSpell) X(MeteorSpell) X(HillSpell) X(PitSpell) \
  X(WaterSourceSpell) X(WaterSinkSpell) X(ThunderstormSpell) X(HealingSpell) X(LightningSpell) \
  X(WyvernMonster) X(BurnEffect) X(TreeObject) X(StoneCup1Object) X(Stone1StaticObject) \
  X(Menhir1StaticObject) X(Menhir2StaticObject) X(ManaGatherer) X(CastleObject) X(CastleMissile) \
  X(CastleSpell) X(ManaBall) X(WorldPortal) X(UsePortalSpell) X(BirdMonster) X(TimeTrigger) \
  X(Sensor) X(GuardTower) X(GuardTowerMissile) X(GuardTowerSpell)

#define GAME_CLASS_DECLARE(C) struct C;
GAME_CLASSES(GAME_CLASS_DECLARE)
#undef GAME_CLASS_DECLARE

#define GAME_CLASS_DECLARE_TAG(C) template <> GAME_API int sqbind::ClassTag<::C>::uniqueTag;
GAME_CLASSES(GAME_CLASS_DECLARE_TAG)
#undef GAME_CLASS_DECLARE_TAG
