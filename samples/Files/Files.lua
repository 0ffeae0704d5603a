-- Files and folders: where a program keeps its data, and what a folder holds.
local File = Lib.Media.FileSystem.File

local storage = File._.applicationStorageDirectory
print("Storage folder: " .. storage.nativePath)

local documents = File._.documentsDirectory
print("Documents folder: " .. documents.nativePath)
if documents.exists and documents.isDirectory then
  local entries = documents.getDirectoryListing()
  print(#entries .. " entries there, the first few:")
  for i = 1, math.min(#entries, 5) do
    local entry = entries[i]
    print("  " .. entry.name .. (entry.isDirectory and "/" or ""))
  end
end

-- A path resolved against a folder is only a name until something is made there.
local planned = storage.resolvePath("notes/today.txt")
print(planned.name .. " would be in " .. planned.parent.nativePath .. (planned.exists and "" or " (not made yet)"))
