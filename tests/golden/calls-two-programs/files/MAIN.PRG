* Main
DO SUB
RETURN
