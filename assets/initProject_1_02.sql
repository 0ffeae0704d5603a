-- Schema 1.02: ids are never given out twice, items deleted for good take
-- their content, cloud links and quick-access entries with them, and the
-- lookups of items by folder and name use an index.

-- AUTOINCREMENT needs the table made anew; ids and every column stay.
CREATE TABLE ProjectStructure_1_02 (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parentId INTEGER,
  type INTEGER NOT NULL,
  name TEXT,
  extension TEXT,
  content_type TEXT,
  flag INTEGER,
  locked INTEGER DEFAULT 0,
  markers TEXT,
  created TEXT DEFAULT CURRENT_TIMESTAMP,
  created_localtime TEXT DEFAULT (datetime('now', 'localtime')),
  modified TEXT,
  modified_localtime TEXT,
  deleted TEXT,
  deleted_localtime TEXT
);
INSERT INTO ProjectStructure_1_02 (id, parentId, type, name, extension, content_type, flag, locked, markers,
                                   created, created_localtime, modified, modified_localtime, deleted, deleted_localtime)
  SELECT id, parentId, type, name, extension, content_type, flag, locked, markers,
         created, created_localtime, modified, modified_localtime, deleted, deleted_localtime
  FROM ProjectStructure;
DROP TABLE ProjectStructure;
ALTER TABLE ProjectStructure_1_02 RENAME TO ProjectStructure;

-- What items deleted for good before this version left behind.
DELETE FROM ProjectStructureContent WHERE content_id NOT IN (SELECT id FROM ProjectStructure);
DELETE FROM CloudStructure WHERE projectId NOT IN (SELECT id FROM ProjectStructure);
DELETE FROM ProjectQuickAccess
  WHERE projectId NOT IN (SELECT id FROM ProjectStructure) OR projectAccessId NOT IN (SELECT id FROM ProjectStructure);

CREATE TRIGGER ProjectStructure_deleted AFTER DELETE ON ProjectStructure BEGIN
  DELETE FROM ProjectStructureContent WHERE content_id = old.id;
  DELETE FROM CloudStructure WHERE projectId = old.id;
  DELETE FROM ProjectQuickAccess WHERE projectId = old.id OR projectAccessId = old.id;
END;

-- Path lookups and folder listings go by parent and name.
CREATE INDEX ProjectStructure_parent_name ON ProjectStructure (parentId, name, extension);
CREATE INDEX CloudStructure_project ON CloudStructure (projectId, cloudId);
CREATE INDEX ProjectQuickAccess_project ON ProjectQuickAccess (projectId);
CREATE INDEX ProjectQuickAccess_access ON ProjectQuickAccess (projectAccessId);

UPDATE ProjectConfiguration SET schemaVersion = 1.02;
