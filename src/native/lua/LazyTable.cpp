#include "native/lua/LazyTable.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "native/lua/LuaBridge.h"

namespace native::lua::lazy {
namespace {

// Registry keys: the addresses of these.
char holderMetaKey;  // metatable of the userdata that holds a table's fields
char fieldsKey;      // key, in a lazy table's metatable, of that userdata
char nextKey;        // the base library's own next, for __pairs

constexpr std::uint64_t LAZY_TAG = 0x716e2d6c617a7966ULL;  // "qn-lazyf"

LazyFields* fieldsIn(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) != sizeof(Holder)) return nullptr;
  auto* h = static_cast<Holder*>(lua_touserdata(L, index));
  return h->tag == LAZY_TAG && h->object ? static_cast<LazyFields*>(h->object.get()) : nullptr;
}

// The fields behind the table at index while it is a lazy one.
LazyFields* lazyTable(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TTABLE || !lua_getmetatable(L, index)) return nullptr;
  lua_rawgetp(L, -1, &fieldsKey);
  LazyFields* f = fieldsIn(L, -1);
  lua_pop(L, 2);
  return f;
}

int releaseHolder(lua_State* L) {
  if (lua_type(L, 1) == LUA_TUSERDATA && lua_rawlen(L, 1) == sizeof(Holder)) {
    auto* h = static_cast<Holder*>(lua_touserdata(L, 1));
    if (h->tag == LAZY_TAG) h->object.reset();
  }
  return 0;
}

std::size_t pendingField(const LazyFields& f, const char* key, std::size_t length) {
  for (std::size_t i = 0; i < f.fields.size(); ++i) {
    const std::string& name = f.fields[i].name;
    if (!f.made[i] && name.size() == length && std::memcmp(name.data(), key, length) == 0) return i;
  }
  return f.fields.size();
}

// Makes field i into the table at index and leaves its value on the stack;
// a value the script stored there first stays.
void make(Engine& e, lua_State* L, int table, LazyFields& f, std::size_t i) {
  const std::string& name = f.fields[i].name;
  lua_pushlstring(L, name.data(), name.size());
  lua_rawget(L, table);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    rt::Dynamic value;
    if (f.fields[i].make) {
      rt::TurnUse turn;  // program code like a call's
      value = f.fields[i].make();
    }
    lua_pushlstring(L, name.data(), name.size());
    Bridge::push(e, L, value);
    lua_pushvalue(L, -1);
    lua_insert(L, -3);
    lua_rawset(L, table);
  }
  f.made[i] = true;
}

// Once every field is made the table drops its metatable: a plain table.
void finishIfMade(lua_State* L, int table, const LazyFields& f) {
  if (std::find(f.made.begin(), f.made.end(), false) != f.made.end()) return;
  lua_pushnil(L);
  lua_setmetatable(L, table);
}


// __index(table, key)
int indexBody(Engine& e, lua_State* L) {
  LazyFields* f = fieldsIn(L, lua_upvalueindex(1));
  if (f && lua_type(L, 1) == LUA_TTABLE && lua_type(L, 2) == LUA_TSTRING) {
    size_t length = 0;
    const char* key = lua_tolstring(L, 2, &length);
    std::size_t i = pendingField(*f, key, length);
    if (i < f->fields.size()) {
      CollectorPause pause(e, L);
      make(e, L, 1, *f, i);
      finishIfMade(L, 1, *f);
      return 1;
    }
  }
  lua_pushnil(L);
  return 1;
}

// __newindex(table, key, value): what the script stores in a field that is
// not made yet is that field's value from now on, nil included.
int newIndex(lua_State* L) {
  LazyFields* f = fieldsIn(L, lua_upvalueindex(1));
  lua_settop(L, 3);
  luaL_checktype(L, 1, LUA_TTABLE);
  if (f && lua_type(L, 2) == LUA_TSTRING) {
    size_t length = 0;
    const char* key = lua_tolstring(L, 2, &length);
    std::size_t i = pendingField(*f, key, length);
    if (i < f->fields.size()) f->made[i] = true;
  }
  lua_rawset(L, 1);
  if (f) finishIfMade(L, 1, *f);
  return 0;
}

int completeBody(Engine& e, lua_State* L) {
  complete(e, L, 1);
  return 0;
}

// __pairs(table): the whole table, walked by the base library's next.
int pairsBody(Engine& e, lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  complete(e, L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_pushnil(L);
  return 3;
}

// The base library's raw functions, as Lua 5.2 has them (same checks, same
// messages), but for completing a lazy table first.
void completeFirst(lua_State* L) {
  if (lazyTable(L, 1)) cFunction<completeBody>(L);
}

int next(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  completeFirst(L);
  lua_settop(L, 2);
  if (lua_next(L, 1)) return 2;
  lua_pushnil(L);
  return 1;
}

int rawget(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  completeFirst(L);
  lua_settop(L, 2);
  lua_rawget(L, 1);
  return 1;
}

int getmetatable(lua_State* L) {
  luaL_checkany(L, 1);
  completeFirst(L);
  if (!lua_getmetatable(L, 1)) {
    lua_pushnil(L);
    return 1;
  }
  luaL_getmetafield(L, 1, "__metatable");
  return 1;
}

int setmetatable(lua_State* L) {
  int t = lua_type(L, 2);
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_argcheck(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table expected");
  completeFirst(L);
  if (luaL_getmetafield(L, 1, "__metatable")) return luaL_error(L, "cannot change a protected metatable");
  lua_settop(L, 2);
  lua_setmetatable(L, 1);
  return 1;
}

// Once per engine: the holder's metatable, the base library's next, and the
// raw functions replaced.
void setUp(lua_State* L) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, &holderMetaKey);
  bool done = lua_istable(L, -1);
  lua_pop(L, 1);
  if (done) return;
  lua_createtable(L, 0, 2);
  lua_pushcfunction(L, &releaseHolder);
  lua_setfield(L, -2, "__gc");
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_rawsetp(L, LUA_REGISTRYINDEX, &holderMetaKey);
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  int globals = lua_gettop(L);
  lua_getfield(L, globals, "next");
  lua_rawsetp(L, LUA_REGISTRYINDEX, &nextKey);
  // Only where the base library put them.
  const struct {
    const char* name;
    lua_CFunction f;
  } raw[] = {{"next", &next}, {"rawget", &rawget}, {"getmetatable", &getmetatable}, {"setmetatable", &setmetatable}};
  for (const auto& r : raw) {
    lua_getfield(L, globals, r.name);
    bool present = lua_iscfunction(L, -1);
    lua_pop(L, 1);
    if (!present) continue;
    lua_pushcfunction(L, r.f);
    lua_setfield(L, globals, r.name);
  }
  lua_pop(L, 1);
}

}  // namespace

void push(Engine& e, lua_State* L, const std::shared_ptr<LazyFields>& fields) {
  CollectorPause pause(e, L);
  setUp(L);
  lua_createtable(L, 0, static_cast<int>(fields->fields.size()));
  if (std::find(fields->made.begin(), fields->made.end(), false) == fields->made.end()) return;
  int table = lua_gettop(L);
  lua_createtable(L, 0, 4);
  int meta = table + 1;
  new (lua_newuserdata(L, sizeof(Holder))) Holder{LAZY_TAG, fields};
  lua_rawgetp(L, LUA_REGISTRYINDEX, &holderMetaKey);
  lua_setmetatable(L, -2);
  int holder = meta + 1;
  lua_pushvalue(L, holder);
  lua_rawsetp(L, meta, &fieldsKey);
  lua_pushvalue(L, holder);
  lua_pushcclosure(L, &cFunction<indexBody>, 1);
  lua_setfield(L, meta, "__index");
  lua_pushvalue(L, holder);
  lua_pushcclosure(L, &newIndex, 1);
  lua_setfield(L, meta, "__newindex");
  lua_rawgetp(L, LUA_REGISTRYINDEX, &nextKey);
  lua_pushcclosure(L, &cFunction<pairsBody>, 1);
  lua_setfield(L, meta, "__pairs");
  lua_settop(L, meta);
  lua_setmetatable(L, table);
}

void complete(Engine& e, lua_State* L, int index) {
  index = lua_absindex(L, index);
  LazyFields* f = lazyTable(L, index);
  if (!f) return;
  CollectorPause pause(e, L);
  for (std::size_t i = 0; i < f->fields.size(); ++i) {
    if (f->made[i]) continue;
    make(e, L, index, *f, i);
    lua_pop(L, 1);
  }
  lua_pushnil(L);
  lua_setmetatable(L, index);
}

}  // namespace native::lua::lazy
