// The statements the group tree's commands run on the open database.
#pragma once

#include <vector>

#include "System.h"

// Moves every group whose parent no longer exists to the top level.
AnsiString OrphanGroupsSql();
AnsiString MoveGroupToTopLevelSql(int GroupID);
// PasswordIDs: "1,2,3", in the order the rows were selected. The copy takes
// its group from the parameter paramGroupID.
AnsiString PasswordIDList(const std::vector<int>& PasswordIDs);
AnsiString CopyPasswordsSql(const AnsiString& PasswordIDs);
AnsiString MovePasswordsSql(int GroupID, const AnsiString& PasswordIDs);
