;;select 1;;
