-- Schema 1.01: a file is locked while its content is written in pieces, and
-- files can be linked to objects in cloud storage.

ALTER TABLE ProjectStructure ADD COLUMN locked INTEGER DEFAULT 0;

-- At most one link per file and cloud system. cloudDownloadProgress is the
-- offset of the last byte written while a download in ranges runs, the
-- object's size once it is complete.
CREATE TABLE CloudStructure (
  cloudId INTEGER,
  projectId INTEGER,
  cloudKey TEXT,
  cloudSize INTEGER,
  cloudMofidied TEXT,
  cloudDownloadProgress INTEGER
);

UPDATE ProjectConfiguration SET schemaVersion = 1.01;
