-- A new project database, schema 1.0. The upgrade scripts that follow it
-- bring it to the current schema.

-- The tree of folders (type 0) and files (type 1). The root folder has the
-- id -1 and no row; an item is live while deleted is NULL.
CREATE TABLE ProjectStructure (
  id INTEGER PRIMARY KEY,
  parentId INTEGER,
  type INTEGER NOT NULL,
  name TEXT,
  extension TEXT,
  content_type TEXT,
  flag INTEGER,
  markers TEXT,
  created TEXT DEFAULT CURRENT_TIMESTAMP,
  created_localtime TEXT DEFAULT (datetime('now', 'localtime')),
  modified TEXT,
  modified_localtime TEXT,
  deleted TEXT,
  deleted_localtime TEXT
);

-- One row per file, keyed by the file's id, so that its content can be
-- opened as a BLOB at that row id.
CREATE TABLE ProjectStructureContent (
  content_id INTEGER PRIMARY KEY,
  content BLOB
);

-- The quick-access list of each file.
CREATE TABLE ProjectQuickAccess (
  projectId INTEGER,
  projectAccessId INTEGER
);

CREATE TABLE SupportedCloudSystem (
  id INTEGER PRIMARY KEY,
  name TEXT
);
INSERT INTO SupportedCloudSystem (id, name) VALUES (1, 'Google Drive');
INSERT INTO SupportedCloudSystem (id, name) VALUES (2, 'OneDrive');
INSERT INTO SupportedCloudSystem (id, name) VALUES (3, 'Dropbox');

-- Exactly one row.
CREATE TABLE ProjectConfiguration (
  version REAL,
  schemaVersion REAL,
  startId INTEGER,
  defaultCloudSystemId INTEGER
);
INSERT INTO ProjectConfiguration (version, schemaVersion, startId, defaultCloudSystemId) VALUES (1, 1.0, 0, 1);
