main
menu.prg
