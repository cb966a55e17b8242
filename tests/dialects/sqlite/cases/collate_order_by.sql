Select a From t Order By a Collate NoCase Desc Limit 10 Offset 20
